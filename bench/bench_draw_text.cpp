#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <QGuiApplication>
#include <opencv2/core.hpp>

#include "camera/DrawTextToImage.h"

// One ROI label written into a cell image, as the views do several times per
// cell and redraw.

namespace {

void BM_DrawLabel(benchmark::State& state) {
  cv::Mat cell(288, 384, CV_8UC3, cv::Scalar(40, 40, 40));
  const QString text = state.range(0) ? QStringLiteral("경보 ROI 3  85.4") : QStringLiteral("12");
  for (auto _ : state) {
    DrawTextToImage(cell, cell, text, 16, 10, 10, cv::Scalar(0, 0, 255));
    benchmark::DoNotOptimize(cell.data);
  }
}
BENCHMARK(BM_DrawLabel)->ArgName("long")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
