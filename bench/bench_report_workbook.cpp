// One spreadsheet report as the review writes it: open the template, 142
// cells, two camera pictures through the clipboard and the chart, save.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "review/CXLAutomation.h"
#include "review/CXLEzAutomation.h"
#include "review/PutDibOnClipboard.h"

namespace {

// A thermal picture is smooth but not flat; a gradient compresses like one.
QByteArray pictureBlock(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  // qRgb keeps the low 8 bits of each component, so the gradient wraps: at x 317, y 237 red is 554
  // & 255 = 42.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x + y, y, x));
  return packDib24(image);
}

// The template and both picture blocks are made once, outside the timing. Each pass then builds a
// fresh automation object, with cells written through xl and pictures and the save going through
// ez.
void BM_ReportWorkbook(benchmark::State& state) {
  QTemporaryDir dir;
  const QString templatePath = dir.filePath(QStringLiteral("Report.xlsx"));
  {
    CXLAutomation xl;
    xl.SetCellText(1, 3, QStringLiteral("이름"));
    xl.SetCellText(1, 18, QStringLiteral("ROI"));
    xl.SaveWorkbookAs(templatePath);
  }
  const QByteArray camera = pictureBlock(318, 238);
  const QByteArray chart = pictureBlock(638, 200);
  const QString reportPath = dir.filePath(QStringLiteral("Report_20261217_043600.xlsx"));
  for (auto _ : state) {
    CXLEzAutomation ez;
    CXLAutomation* xl = ez.automation();
    xl->OpenTemplateWorkbook(templatePath);
    xl->SetCellText(2, 3, QStringLiteral("20261217_043600"));
    xl->SetCellText(7, 3, QStringLiteral("2026년12월17일"));
    // 20 rows of 7 columns give 140 cells, 142 with the two above. Column comes first: i = 3,
    // column 4 writes "23.4" into row 22.
    for (int i = 0; i < 20; ++i)
      for (int column = 2; column <= 8; ++column)
        xl->SetCellText(column, 19 + i, QString::number(20.0 + i + column / 10.0, 'f', 1));
    // The clipboard is loaded again before each paste, so both camera pictures bear the full cost
    // of the transfer.
    for (int column : {1, 5}) {
      PutDibOnClipboard(reinterpret_cast<const unsigned char*>(camera.constData()), camera.size());
      ez.PastePictureAt(column, 7);
    }
    PutDibOnClipboard(reinterpret_cast<const unsigned char*>(chart.constData()), chart.size());
    ez.PastePictureAt(1, 30);
    // SkipWithError only marks the run as failed and does not leave the loop body, so QuitExcel
    // below still runs for this pass.
    if (!ez.SaveWorkbook(reportPath)) state.SkipWithError("save failed");
    xl->QuitExcel();
  }
}
BENCHMARK(BM_ReportWorkbook)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QApplication>(argc, argv); }
