#pragma once

#include "camera/DateTimeNames.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

class CiPlotX;
class ReviewRecording;
class ViewRecord;

// The pictures a report takes, as the review shows them at the click.
struct ReportPictures {
  QImage thermal;  // thermal report copy (display size, with the report overlay)
  QImage visible;  // visible report copy
  QImage chart;    // the trend plot's picture; null when the plot gave none
};

// The review's Excel report: a copy of the template "Report.xlsx" filled with
// the recording's name, the date, one row per ROI slot and three pictures,
// saved in the program folder as Report_<date>_<time>.xlsx and then opened.
// User-interface thread (the pictures go through the clipboard).
class ReviewReport {
 public:
  static constexpr int kPictureWidthPx = 318;
  static constexpr int kPictureHeightPx = 238;
  static constexpr int kChartWidthPx = 638;
  static constexpr int kChartHeightPx = 200;
  static constexpr int kFirstRoiRow = 19;

  using Opener = std::function<bool(const QString&)>;

  // "<folder>/Report_<date>_<time>.xlsx".
  static QString reportPath(const QString& programFolder, const DateTimeNames& names);

  // The Report button: fills, saves and opens the report with `open` (the
  // desktop's "open" by default), then says where it was saved, and that it
  // could not be opened when the open fails. Without a loaded recording or a
  // readable template nothing is written, a message says so and false is
  // returned; a save that fails says so, opens nothing and gives false.
  static bool MakeReport(const ReviewRecording& recording, const ReportPictures& pictures,
                         const DateTimeNames& names, const ViewRecord& view,
                         const Opener& open = {});

  // The packed 24-bit block of a report copy at 318 x 238, put on the
  // clipboard; the block is returned (empty for a null picture).
  static QByteArray CopyImageForReport(const QImage& reportCopy);
  // The same for the chart at 638 x 200.
  static QByteArray CopyChartForReport(const QImage& chart);

  // The trend plot's picture as its save-picture method would write it, taken
  // without the round trip through a chart file in the program folder.
  static QImage chartPicture(const CiPlotX& plot);

  static QString missingTemplateText(const QString& templatePath);
  static QString noRecordingText();
  static QString savedText(const QString& reportPath);
  static QString savedNotOpenedText(const QString& reportPath);
  static QString notSavedText(const QString& reportPath);
};
