// Spreadsheet packages and their XML parts through the report: the template
// loaded, filled with a recording's name, date, ROI rows and pictures, and
// saved; a report that was saved must load again.
//
// Input: a mode byte. Even: the rest is the template's zip bytes. Odd: the
// shipped template with parts replaced or added, each a part byte (which
// part), a 16-bit length and the part's bytes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "camera/ViewRecord.h"
#include "review/ReviewRecording.h"
#include "review/ReviewReport.h"
#include "review/XlsxPackage.h"
#include "review/XlsxWorkbook.h"

namespace {

const char* const kParts[] = {
    "[Content_Types].xml",          "_rels/.rels",
    "xl/workbook.xml",              "xl/_rels/workbook.xml.rels",
    "xl/worksheets/sheet1.xml",     "xl/worksheets/_rels/sheet1.xml.rels",
    "xl/sharedStrings.xml",         "xl/calcChain.xml",
    "xl/styles.xml",                "xl/drawings/drawing1.xml",
    "xl/drawings/_rels/drawing1.xml.rels", "xl/worksheets/sheet2.xml",
};

const QByteArray& shippedTemplate() {
  static const QByteArray bytes = [] {
    QFile file(QStringLiteral(YRALUMET_SOURCE_DIR "/resources/Report.xlsx"));
    if (!file.open(QIODevice::ReadOnly)) qFatal("no shipped template");
    return file.readAll();
  }();
  return bytes;
}

QByteArray templateFrom(fuzzsupport::Reader& in) {
  if ((in.u8() & 1) == 0) return in.rest();
  XlsxPackage package;
  if (!package.loadBytes(shippedTemplate())) qFatal("shipped template does not load");
  while (!in.empty()) {
    const char* part = kParts[in.u8() % std::size(kParts)];
    package.setPart(QString::fromLatin1(part), in.bytes(in.u16()));
  }
  return package.save();
}

ReviewRecording& recording() {
  static ReviewRecording* rec = [] {
    auto* r = new ReviewRecording;
    r->NAME = QStringLiteral("Kiln 3 ＜출구＞ & \"A\"");
    r->ROICNT = ReviewRecording::kRoiCount;
    for (int i = 0; i < ReviewRecording::kRoiCount; ++i) {
      r->rois[size_t(i)].ENABLE = 1;
      r->rois[size_t(i)].MAX = 100.0f + float(i);
      r->DT[size_t(i)] = i % 2 ? ReviewRecording::kNoDeltaRef : 1.5f;
    }
    r->thermalLoaded = true;
    return r;
  }();
  return *rec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::Reader in(data, size);
  ViewRecord view;
  view.m_strProgramFolder = fuzzsupport::ScratchFolder();
  view.m_strReportPath = fuzzsupport::WriteScratchFile(QStringLiteral("Report.xlsx"), templateFrom(in));
  const DateTimeNames names{QStringLiteral("20261217"), QStringLiteral("081500"),
                            QStringLiteral("2026년12월17일")};
  ReportPictures pictures;
  pictures.thermal = QImage(32, 24, QImage::Format_RGB888);
  pictures.thermal.fill(Qt::darkRed);
  pictures.chart = QImage(64, 20, QImage::Format_RGB888);
  pictures.chart.fill(Qt::white);

  const QString report = ReviewReport::reportPath(view.m_strProgramFolder, names);
  QFile::remove(report);
  const bool saved =
      ReviewReport::MakeReport(recording(), pictures, names, view, [](const QString&) { return true; });
  if (saved) {
    XlsxWorkbook again;
    if (!again.load(report)) {
      std::fprintf(stderr, "a report saved as a success does not load again\n");
      std::abort();
    }
  }
  return 0;
}
