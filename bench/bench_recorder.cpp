// Cost of the recorders on a worker pass: one thermal frame appended to its
// .bin (open, seek, write, close) per camera size, and one visible frame
// encoded into the event .avi.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>

#include "camera/AviWriter.h"
#include "camera/BinRecording.h"
#include "camera/CDlgLive.h"
#include "camera/CameraRecorder.h"
#include "camera/ViewRecord.h"

namespace {

int heightOf(int width) { return width == 80 ? 60 : width == 160 ? 120 : 288; }

void BM_AppendRawFrame(benchmark::State& state) {
  QTemporaryDir dir;
  const int width = static_cast<int>(state.range(0));
  CDlgLive unit(0);
  unit.m_nWidth = width;
  unit.m_nHeight = heightOf(width);
  // Made by the link in a running unit; this one is never linked.
  unit.m_pTenths.reset(
      static_cast<int16_t*>(std::calloc(size_t(width) * unit.m_nHeight, sizeof(int16_t))));
  for (int i = 0; i < width * unit.m_nHeight; ++i) unit.m_pTenths[i] = int16_t(i % 1200);
  const QString path = dir.filePath(QStringLiteral("101500.bin"));
  int frames = 0;
  for (auto _ : state) {
    if (frames++ % CameraRecorder::kSegmentFrames == 0) {
      // A fresh segment now and then keeps the file at a recording's size.
      state.PauseTiming();
      QFile::remove(path);
      binrecording::beginSegment(path, unit.m_nWidth, unit.m_nHeight);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(CameraRecorder::AppendRawFrame(unit, path));
  }
  state.SetBytesProcessed(state.iterations() * int64_t(width) * unit.m_nHeight * 2);
}
BENCHMARK(BM_AppendRawFrame)->Arg(80)->Arg(160)->Arg(384);

// Event passes of a dual camera with only the visible recording on.
void BM_EventVideoFrame(benchmark::State& state) {
  QTemporaryDir dir;
  ViewRecord view;
  view.initPaths(dir.path());
  view.m_bERec = 1;
  view.m_bERecIR = 0;
  view.m_bERecCMOS = 1;
  QDir().mkpath(dir.filePath(QStringLiteral("20261217/CAM1/EVENT")));
  ViewRecord* previous = g_pViewRecord;
  g_pViewRecord = &view;

  CDlgLive unit(0);
  unit.m_nWidth = 384;
  unit.m_nHeight = 288;
  unit.m_bDual = 1;
  unit.m_matVisible = cv::Mat(480, 640, CV_8UC3);
  cv::randu(unit.m_matVisible, 0, 255);
  CameraRecorder recorder;
  int segment = 0;
  for (auto _ : state) {
    if (!unit.m_bEventRec)
      view.setDateTimeNames({QStringLiteral("20261217"), QString::number(100000 + segment++), {}});
    std::lock_guard<std::mutex> hold(unit.m_lock);
    recorder.RecordEvent(unit, 2);
  }
  unit.m_pEventWriter.reset();
  g_pViewRecord = previous;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventVideoFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
