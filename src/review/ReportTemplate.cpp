#include "review/ReportTemplate.h"

#include "platform/AtomicFile.h"
#include "review/ReviewReport.h"
#include "review/XlsxWorkbook.h"

#include <QStringList>

namespace reporttemplate {

namespace {

constexpr int kRoiSlots = 20;
constexpr int kPictureRow = 7;  // the thermal and visible pictures' top row
constexpr int kHeaderRow = ReviewReport::kFirstRoiRow - 1;

// Widths count digits of the default font, 7 pixels each at 96 pixels an
// inch; spreadsheet programs turn them into pixels a little differently, so
// every picture is given room to spare across. Heights are points, the same
// in every program.
constexpr double kDigitPx = 7.0;
constexpr int kSpareAcrossPx = 30;
constexpr int kSpareDownPx = 12;
// Column A takes the thermal picture (A7) and, from A30, the trend chart, so
// that the ROI rows the chart stands beside start right of it in column B.
constexpr double kPictureColumnChars = 96;
static_assert(kPictureColumnChars * kDigitPx >= ReviewReport::kChartWidthPx + kSpareAcrossPx);
// B to H hold the ROI values; E to H also take the visible picture (E7).
constexpr double kValueColumnChars = 13;
static_assert(4 * kValueColumnChars * kDigitPx >= ReviewReport::kPictureWidthPx + kSpareAcrossPx);
constexpr double kSlotColumnChars = 6;
// Rows 7 to 17 hold the thermal and visible pictures above the ROI header.
constexpr int kPictureRows = kHeaderRow - kPictureRow;
constexpr double kPictureRowPt = 17.25;  // 23 pixels
static_assert(kPictureRows * kPictureRowPt * 96 / 72 >=
              ReviewReport::kPictureHeightPx + kSpareDownPx);

}  // namespace

bool write(const QString& path) {
  XlsxWorkbook book;
  book.makeBlank();
  bool ok = true;
  const auto label = [&](int column, int row, const QString& text) {
    ok = book.setCellText(0, column, row, text) && ok;
  };
  label(1, 1, QStringLiteral("열화상 측정 보고서"));
  // Labels stand above the cells the report fills (B3, G3): left of B3 lies
  // the wide picture column.
  label(2, 2, QStringLiteral("이름"));
  label(7, 2, QStringLiteral("날짜"));
  label(1, kPictureRow - 1, QStringLiteral("열화상"));
  label(5, kPictureRow - 1, QStringLiteral("실화상"));
  label(1, 29, QStringLiteral("온도 추이"));
  // The slot number goes after the values: column A lies under the chart from
  // row 30 on.
  const QStringList heads{QStringLiteral("MAX"),    QStringLiteral("MIN"), QStringLiteral("AVG"),
                          QStringLiteral("LV1"),    QStringLiteral("LV2"), QStringLiteral("DT"),
                          QStringLiteral("DT_LIM"), QStringLiteral("ROI")};
  for (int c = 0; c < heads.size(); ++c) label(c + 2, kHeaderRow, heads[c]);
  const int slotColumn = 2 + static_cast<int>(heads.size()) - 1;
  for (int i = 0; i < kRoiSlots; ++i)
    ok = book.setCellNumber(0, slotColumn, ReviewReport::kFirstRoiRow + i, i + 1) && ok;

  ok = book.setColumnWidth(0, 1, kPictureColumnChars) && ok;
  for (int c = 2; c < slotColumn; ++c) ok = book.setColumnWidth(0, c, kValueColumnChars) && ok;
  ok = book.setColumnWidth(0, slotColumn, kSlotColumnChars) && ok;
  for (int r = kPictureRow; r < kHeaderRow; ++r) ok = book.setRowHeight(0, r, kPictureRowPt) && ok;
  ok = book.printLandscapeOnePageWide(0) && ok;
  if (!ok) return false;
  const QByteArray bytes = book.toBytes();
  return !bytes.isEmpty() && writeFileAtomically(path, bytes);
}

}  // namespace reporttemplate
