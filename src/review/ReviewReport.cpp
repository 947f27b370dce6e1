/*
 * Fills a spreadsheet template with the results of one reviewed recording, saves it under a
 * time-stamped name and tells the user how it went. Texts go straight into cells, while each
 * picture is scaled, packed as a bitmap block and handed over through the clipboard, so one
 * picture has to be pasted before the next is copied. The path, the message texts and the picture
 * copies are static functions that keep no state from one report to the next.
 */
#include "review/ReviewReport.h"

#include "camera/ViewRecord.h"
#include "platform/MessageService.h"
#include "platform/ShellOpen.h"
#include "platform/TextNumber.h"
#include "review/CXLEzAutomation.h"
#include "review/PutDibOnClipboard.h"
#include "review/ReviewRecording.h"
#include "widgets/CiPlotX.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace {

// Resized as the review's pictures always were: OpenCV's bilinear resize.
QImage resizedLinear(const QImage& picture, int widthPx, int heightPx) {
  // Both OpenCV views below use CV_8UC3, three bytes per pixel, so the picture is first brought to
  // that layout whatever format it came in.
  const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
  // The matrix borrows the image's memory instead of copying it, so bgr has to outlive source.
  const cv::Mat source(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar*>(bgr.constBits()),
                       static_cast<size_t>(bgr.bytesPerLine()));
  QImage out(widthPx, heightPx, QImage::Format_BGR888);
  // The target already has the size and type the resize asks for, so OpenCV writes into out
  // instead of allocating a buffer of its own. The stride is passed because QImage pads rows to
  // four bytes: 318 pixels need 954 bytes, but a row takes 956.
  cv::Mat target(heightPx, widthPx, CV_8UC3, out.bits(), static_cast<size_t>(out.bytesPerLine()));
  cv::resize(source, target, target.size(), 0, 0, cv::INTER_LINEAR);
  return out;
}

// Stretches to exactly the given size, so proportions are not kept. An empty result makes
// MakeReport skip the paste, since the clipboard then still holds whatever was there before.
QByteArray putOnClipboard(const QImage& picture, int widthPx, int heightPx) {
  if (picture.isNull()) return QByteArray();
  // packDib24 writes the rows bottom first, which is the vertical flip.
  const QByteArray block = packDib24(resizedLinear(picture, widthPx, heightPx));
  PutDibOnClipboard(reinterpret_cast<const unsigned char*>(block.constData()), block.size());
  return block;
}

QString oneDecimal(double value) { return textnum::fixed(value, 1); }

// Shows the wait cursor for its own lifetime, so a return from the middle of MakeReport restores
// the pointer. off() ends it sooner, ahead of a message box.
class WaitCursor {
 public:
  WaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~WaitCursor() { off(); }
  void off() {
    // Override cursors form a stack. on_ limits this object to one restore, because a second one
    // from the destructor would take away a cursor set elsewhere.
    if (on_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      QGuiApplication::restoreOverrideCursor();
    on_ = false;
  }

 private:
  bool on_ = true;
};

}  // namespace

QString ReviewReport::reportPath(const QString& programFolder, const DateTimeNames& names) {
  const QString stamp = QStringLiteral("%1_%2").arg(names.date, names.time);
  // The two-argument arg fills both places in one pass, so a "%2" inside the folder name is not
  // taken for a place marker.
  return QStringLiteral("%1/Report_%2.xlsx").arg(programFolder, stamp);
}

QString ReviewReport::missingTemplateText(const QString& templatePath) {
  return QStringLiteral("보고서 양식 파일을 열 수 없습니다.\n%1").arg(templatePath);
}

QString ReviewReport::noRecordingText() {
  return QStringLiteral("보고서를 만들 파일이 없습니다. 먼저 녹화 파일을 여십시오.");
}

QString ReviewReport::savedText(const QString& reportPath) {
  return QStringLiteral("보고서를 저장했습니다.\n%1").arg(reportPath);
}

QString ReviewReport::savedNotOpenedText(const QString& reportPath) {
  return savedText(reportPath) + QStringLiteral("\n보고서 파일을 열 수 없습니다.");
}

QString ReviewReport::notSavedText(const QString& reportPath) {
  return QStringLiteral("보고서를 저장할 수 없습니다.\n%1").arg(reportPath);
}

QImage ReviewReport::chartPicture(const CiPlotX& plot) {
  // A plot without area would give a null image that cannot be painted on, so 0 x 200 becomes 1 x
  // 200.
  QImage image(plot.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  QPainter painter(&image);
  plot.paintTo(painter, image.rect());
  return image;
}

QByteArray ReviewReport::CopyImageForReport(const QImage& reportCopy) {
  return putOnClipboard(reportCopy, kPictureWidthPx, kPictureHeightPx);
}

QByteArray ReviewReport::CopyChartForReport(const QImage& chart) {
  return putOnClipboard(chart, kChartWidthPx, kChartHeightPx);
}

bool ReviewReport::MakeReport(const ReviewRecording& recording, const ReportPictures& pictures,
                              const DateTimeNames& names, const ViewRecord& view,
                              const Opener& open) {
  // Nothing loaded would give a report of the blank review under a made-up
  // name ("UNKNOWN"): there is nothing to report.
  if (!recording.thermalLoaded && !recording.visibleLoaded) {
    messageBox(noRecordingText(), QString(), MsgButtons::Ok, MsgIcon::Warning);
    return false;
  }
  WaitCursor wait;
  CXLEzAutomation excel;
  CXLAutomation& book = *excel.automation();
  const QString path = reportPath(view.m_strProgramFolder, names);

  // Filling the blank workbook instead, as a failed open once did, gives a
  // report without its labels under the template's name: refuse it.
  if (!book.OpenTemplateWorkbook(view.m_strReportPath)) {
    wait.off();
    messageBox(missingTemplateText(view.m_strReportPath), QString(), MsgButtons::Ok,
               MsgIcon::Warning);
    return false;
  }

  book.SetCellText(2, 3, recording.NAME);
  book.SetCellText(7, 3, names.longDate);
  // Keeps the index inside rois and DT: a count of 25 becomes 20, and -1 becomes 0.
  const int roiRows = std::clamp(recording.ROICNT, 0, ReviewRecording::kRoiCount);
  for (int i = 0; i < roiRows; ++i) {
    // Rows go by slot without a look at ENABLE, so slot 0 lands in row 19 and slot 19 in row 38.
    const ReviewRoi& roi = recording.rois[static_cast<size_t>(i)];
    const int row = kFirstRoiRow + i;
    book.SetCellText(2, row, oneDecimal(roi.MAX));
    book.SetCellText(3, row, oneDecimal(roi.MIN));
    book.SetCellText(4, row, oneDecimal(roi.AVG));
    book.SetCellText(5, row, oneDecimal(roi.LV1));
    book.SetCellText(6, row, oneDecimal(roi.LV2));
    book.SetCellText(7, row, oneDecimal(recording.DT[static_cast<size_t>(i)]));
    book.SetCellText(8, row, oneDecimal(recording.DT_LIM));
  }

  // The loaded flag is tested first, so a half that is not loaded leaves the clipboard alone.
  if (recording.thermalLoaded && !CopyImageForReport(pictures.thermal).isEmpty())
    excel.PastePictureAt(1, 7);
  if (recording.visibleLoaded && !CopyImageForReport(pictures.visible).isEmpty())
    excel.PastePictureAt(5, 7);
  // Without a chart picture the report goes out without the trend.
  if (!CopyChartForReport(pictures.chart).isEmpty()) excel.PastePictureAt(1, 30);

  // The result is kept so that Excel is shut down on both outcomes, before any message and before
  // the file is opened.
  const bool saved = excel.SaveWorkbook(path);
  book.QuitExcel();
  wait.off();
  if (!saved) {
    // An older report of the same name may be there: opening it would pass
    // it off as this one.
    messageBox(notSavedText(path), QString(), MsgButtons::Ok, MsgIcon::Warning);
    return false;
  }
  // An empty opener falls back to the desktop's. A failed open changes the message but not the
  // result, as the report is already on disk.
  const bool opened = open ? open(path) : shellOpen(path);
  if (opened)
    messageBox(savedText(path), QString(), MsgButtons::Ok, MsgIcon::Information);
  else
    messageBox(savedNotOpenedText(path), QString(), MsgButtons::Ok, MsgIcon::Warning);
  return true;
}
