#include "review/ReviewReport.h"

#include "camera/ViewRecord.h"
#include "platform/MessageService.h"
#include "review/ReportTemplate.h"
#include "review/ReviewRecording.h"
#include "widgets/CiPlotX.h"

#include "TestSupport.h"
#include "XlsxPeer.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstring>

namespace {

// The first sheet's cells and its pictures (anchor cell 0-based, pixel size,
// the colours at the four corners).
const char* kInspect = R"(
import sys, json, io
import openpyxl
from PIL import Image as PilImage
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            cells[c.coordinate] = c.value
images = []
for img in ws._images:
    pic = PilImage.open(io.BytesIO(img._data())).convert("RGB")
    w, h = pic.size
    images.append({"col": img.anchor._from.col, "row": img.anchor._from.row, "w": w, "h": h,
                   "corners": [list(pic.getpixel(p)) for p in [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)]]})
images.sort(key=lambda i: (i["row"], i["col"]))
print(json.dumps({"cells": cells, "images": images}, ensure_ascii=False))
)";

// The path reaches the script as sys.argv[1]. The script sorts the pictures by row and then
// column, so tests may index them in a fixed order.
QJsonObject inspect(const QString& path) {
  return xlsxpeer::run(QString::fromUtf8(kInspect), {path});
}

// Where the pictures land on the first sheet, in pixels as a spreadsheet
// program lays the sheet out (7-pixel digits of the default font, rows in
// points), and every cell with a value or another picture they cover.
const char* kOverlaps = R"(
import sys, json
import openpyxl
from openpyxl.utils import get_column_letter
EMU_PER_PX = 9525
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def col_px(c):
    d = ws.column_dimensions.get(get_column_letter(c))
    w = d.width if d is not None and d.customWidth else 8.43
    return int(((256 * w + int(128 / 7)) / 256) * 7)
def row_px(r):
    d = ws.row_dimensions.get(r)
    return (d.ht if d is not None and d.ht else 15) * 96 / 72
def left(c): return sum(col_px(i) for i in range(1, c))
def top(r): return sum(row_px(i) for i in range(1, r))
def meets(a, b): return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]
pictures = []
for img in ws._images:
    a = img.anchor
    x, y = left(a._from.col + 1), top(a._from.row + 1)
    name = get_column_letter(a._from.col + 1) + str(a._from.row + 1)
    pictures.append((name, (x, y, x + a.ext.cx / EMU_PER_PX, y + a.ext.cy / EMU_PER_PX)))
covered = []
for row in ws.iter_rows():
    for c in row:
        if c.value is None: continue
        box = (left(c.column), top(c.row), left(c.column + 1), top(c.row + 1))
        covered += [p + " covers " + c.coordinate for p, r in pictures if meets(r, box)]
for i, (p, r) in enumerate(pictures):
    covered += [p + " covers " + q for q, s in pictures[i + 1:] if meets(r, s)]
print(json.dumps({"pictures": sorted(p for p, r in pictures), "covered": "; ".join(covered)}))
)";

// Quadrants in four colours, so that a flipped or mirrored picture shows.
QImage quadrants(int width, int height) {
  // RGB888 has no alpha channel, so the corner colours read back as the plain triples below.
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The split uses integer halves: for a width of 700, columns 0 to 349 are left and 350 to
      // 699 are right.
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      image.setPixelColor(x, y,
                          !bottom ? (right ? QColor(0, 255, 0) : QColor(255, 0, 0))
                                  : (right ? QColor(255, 255, 255) : QColor(0, 0, 255)));
    }
  return image;
}

// Used in the order the inspect script samples corners: top left, top right, bottom left, bottom
// right. A vertical flip would give blue, white, red, green instead.
const QJsonArray kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// Holds one complete, reportable recording; a test changes just the piece whose effect it wants to
// see.
class ReviewReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Gives the view its paths inside the temporary home, including the m_strReportPath from which
    // the template is read. This has to come before a test writes a template there.
    view_.initPaths(home_.path());
    names_ = {QStringLiteral("20261217"), QStringLiteral("051500"),
              QStringLiteral("2026년12월17일")};
    recording_.NAME = QStringLiteral("가열로 3호");
    recording_.ROICNT = 3;
    recording_.DT_LIM = 12.5f;
    // Columns are MAX, MIN, AVG, LV1 and LV2. 85.25 and 40.75 lie exactly halfway between two
    // tenths, so they show how one-decimal formatting rounds; the second row covers negatives.
    const float values[3][5] = {{85.25f, 20.5f, 40.75f, 80.0f, 120.0f},
                                {-3.5f, -10.0f, -6.5f, 60.0f, 90.0f},
                                {300.0f, 250.0f, 275.0f, 280.0f, 310.0f}};
    for (int i = 0; i < 3; ++i) {
      ReviewRoi& roi = recording_.rois[i];
      roi.MAX = values[i][0];
      roi.MIN = values[i][1];
      roi.AVG = values[i][2];
      roi.LV1 = values[i][3];
      roi.LV2 = values[i][4];
      roi.ENABLE = i != 1;  // a disabled slot still gets its row
    }
    // Clears every slot first, so that the three references set next are the only non-zero ones.
    recording_.DT = {};
    recording_.DT[0] = 4.0f;
    recording_.DT[1] = 200.0f;
    recording_.DT[2] = 0.5f;
    recording_.rois[3].MAX = 999.0f;  // beyond ROICNT: never written
    recording_.thermalLoaded = true;
    recording_.visibleLoaded = true;
    // None of the sources has the size it gets in the report, so each one has to be rescaled on
    // its way there.
    pictures_ = {quadrants(320, 240), quadrants(640, 480), quadrants(700, 260)};
    // Notes the path and reports success instead of starting a spreadsheet program. Tests read
    // opened_ to see whether, and with which file, opening was attempted.
    opener_ = [this](const QString& path) {
      opened_.push_back(path);
      return true;
    };
  }

  // The underscore in the pattern keeps the template, Report.xlsx, out of the list; only stamped
  // reports match.
  QStringList reportsWritten() const {
    return QDir(home_.path()).entryList({QStringLiteral("Report_*")}, QDir::Files);
  }

  testsupport::ProgramHome home_;
  RecordingMessageService messages_;
  ViewRecord view_;
  ReviewRecording recording_;
  ReportPictures pictures_;
  DateTimeNames names_;
  QStringList opened_;
  // The lambda stored here captures this, so it must not be used after the fixture is gone.
  ReviewReport::Opener opener_;
};

// The full case: all three pictures, three ROI rows and an opener that succeeds. The later tests
// each remove or break one part of it.
TEST_F(ReviewReportTest, FillsEveryCellAndPictureAndSavesUnderTheStampedName) {
  ASSERT_TRUE(reporttemplate::write(view_.m_strReportPath));
  ASSERT_TRUE(ReviewReport::MakeReport(recording_, pictures_, names_, view_, opener_));

  const QString expected = home_.path() + QStringLiteral("/Report_20261217_051500.xlsx");
  EXPECT_EQ(reportsWritten(), QStringList{QStringLiteral("Report_20261217_051500.xlsx")});
  EXPECT_EQ(opened_, QStringList{expected});
  // Success also shows exactly one message, and it carries the full path of the saved file.
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, QStringLiteral("보고서를 저장했습니다.\n") + expected);

  const QJsonObject report = inspect(expected);
  const QJsonObject cells = report[QStringLiteral("cells")].toObject();
  EXPECT_EQ(cells[QStringLiteral("B3")].toString(), QStringLiteral("가열로 3호"));
  EXPECT_EQ(cells[QStringLiteral("G3")].toString(), QStringLiteral("2026년12월17일"));
  // The template's labels stay.
  EXPECT_EQ(cells[QStringLiteral("B2")].toString(), QStringLiteral("이름"));
  EXPECT_EQ(cells[QStringLiteral("H18")].toString(), QStringLiteral("DT_LIM"));

  // Each value as "%.1f", stored as the number it reads.
  const double rows[3][7] = {{85.2, 20.5, 40.8, 80.0, 120.0, 4.0, 12.5},
                             {-3.5, -10.0, -6.5, 60.0, 90.0, 200.0, 12.5},
                             {300.0, 250.0, 275.0, 280.0, 310.0, 0.5, 12.5}};
  const char* columns = "BCDEFGH";
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 7; ++c) {
      // Row 19 is the first ROI row, so r = 2 and c = 6 address H21, the allowance of the third
      // ROI.
      const QString ref = QStringLiteral("%1%2").arg(QChar(columns[c])).arg(19 + r);
      ASSERT_TRUE(cells[ref].isDouble()) << ref.toStdString();
      EXPECT_DOUBLE_EQ(cells[ref].toDouble(), rows[r][c]) << ref.toStdString();
    }
  // Row 22 would belong to the fourth slot, whose MAX is 999; with ROICNT at 3 the last row
  // written is 21.
  for (const char* ref : {"B22", "G22", "H22"}) EXPECT_FALSE(cells.contains(ref)) << ref;

  const QJsonArray images = report[QStringLiteral("images")].toArray();
  ASSERT_EQ(images.size(), 3);
  // Anchors count from 0, so {0, 6} is A7, {4, 6} is E7 and {0, 29} is A30.
  struct Expected {
    int col, row, w, h;
  } places[] = {{0, 6, 318, 238}, {4, 6, 318, 238}, {0, 29, 638, 200}};
  for (int i = 0; i < 3; ++i) {
    const QJsonObject image = images[i].toObject();
    EXPECT_EQ(image[QStringLiteral("col")].toInt(), places[i].col) << i;
    EXPECT_EQ(image[QStringLiteral("row")].toInt(), places[i].row) << i;
    EXPECT_EQ(image[QStringLiteral("w")].toInt(), places[i].w) << i;
    EXPECT_EQ(image[QStringLiteral("h")].toInt(), places[i].h) << i;
    // Upright: the block's bottom-first rows come back the right way up.
    EXPECT_EQ(image[QStringLiteral("corners")].toArray(), (QJsonArray{kRed, kGreen, kBlue, kWhite}))
        << i;
  }
}

TEST_F(ReviewReportTest, WithoutRoisVisibleOrChartTheRestIsStillFilled) {
  ASSERT_TRUE(reporttemplate::write(view_.m_strReportPath));
  // A count of zero must leave row 19 empty even though the slots still hold values.
  recording_.ROICNT = 0;
  // The visible picture itself stays in pictures_, so it is this flag that has to keep it out of
  // the report. The chart is left out by the other route, a null image.
  recording_.visibleLoaded = false;
  pictures_.chart = QImage();
  ASSERT_TRUE(ReviewReport::MakeReport(recording_, pictures_, names_, view_, opener_));

  const QJsonObject report = inspect(ReviewReport::reportPath(home_.path(), names_));
  const QJsonObject cells = report[QStringLiteral("cells")].toObject();
  EXPECT_EQ(cells[QStringLiteral("B3")].toString(), QStringLiteral("가열로 3호"));
  EXPECT_EQ(cells[QStringLiteral("G3")].toString(), QStringLiteral("2026년12월17일"));
  EXPECT_FALSE(cells.contains(QStringLiteral("B19")));
  const QJsonArray images = report[QStringLiteral("images")].toArray();
  // What remains is the picture at A7.
  ASSERT_EQ(images.size(), 1);
  EXPECT_EQ(images[0].toObject()[QStringLiteral("col")].toInt(), 0);
  EXPECT_EQ(images[0].toObject()[QStringLiteral("row")].toInt(), 6);
}

TEST_F(ReviewReportTest, UnreadableTemplateShowsTheMessageAndWritesNothing) {
  // The missing case must run first, because the file written for the second round stays in the
  // folder.
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "not a workbook" : "missing");
    if (present) home_.write(QStringLiteral("Report.xlsx"), "not a zip package");
    // Without this the second round would count the first round's message too.
    messages_.shown.clear();
    EXPECT_FALSE(ReviewReport::MakeReport(recording_, pictures_, names_, view_, opener_));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, ReviewReport::missingTemplateText(view_.m_strReportPath));
    EXPECT_TRUE(
        messages_.shown[0].text.startsWith(QStringLiteral("보고서 양식 파일을 열 수 없습니다.")));
    EXPECT_TRUE(reportsWritten().isEmpty());
    EXPECT_TRUE(opened_.isEmpty());
  }
}

TEST_F(ReviewReportTest, SaveIntoAMissingFolderSaysSoAndOpensNothing) {
  const QString templatePath = home_.file(QStringLiteral("Report.xlsx"));
  ASSERT_TRUE(reporttemplate::write(templatePath));
  // Only the output folder is moved. The template path was fixed in SetUp and still works, so the
  // failure comes from the save and not from the template.
  view_.m_strProgramFolder = home_.file(QStringLiteral("gone"));
  EXPECT_FALSE(ReviewReport::MakeReport(recording_, pictures_, names_, view_, opener_));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text,
            QStringLiteral("보고서를 저장할 수 없습니다.\n") +
                ReviewReport::reportPath(view_.m_strProgramFolder, names_));
  EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(ReviewReportTest, AReportThatCannotBeOpenedSaysWhereItWasSaved) {
  ASSERT_TRUE(reporttemplate::write(view_.m_strReportPath));
  // Replaces the fixture's opener with one that still records the path but fails.
  opener_ = [this](const QString& path) {
    opened_.push_back(path);
    return false;
  };
  // The result stays true because the report exists on disk. The failed opening is added as a
  // further line to the one save message, not shown as a second message.
  EXPECT_TRUE(ReviewReport::MakeReport(recording_, pictures_, names_, view_, opener_));
  const QString path = ReviewReport::reportPath(home_.path(), names_);
  EXPECT_TRUE(QFile::exists(path));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, QStringLiteral("보고서를 저장했습니다.\n") + path +
                                         QStringLiteral("\n보고서 파일을 열 수 없습니다."));
}

// Nothing loaded: the review shows no recording, so no "UNKNOWN" report.
TEST_F(ReviewReportTest, NoLoadedRecordingGivesNoReport) {
  // A valid template is in place, so the refusal can only come from the recording. Both flags have
  // to be false: with the visible one alone cleared, a report is still made.
  ASSERT_TRUE(reporttemplate::write(view_.m_strReportPath));
  recording_.thermalLoaded = false;
  recording_.visibleLoaded = false;
  EXPECT_FALSE(ReviewReport::MakeReport(recording_, pictures_, names_, view_, opener_));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text,
            QStringLiteral("보고서를 만들 파일이 없습니다. 먼저 녹화 파일을 여십시오."));
  EXPECT_TRUE(reportsWritten().isEmpty());
  EXPECT_TRUE(opened_.isEmpty());
}

// Reads in the host's byte order, and memcpy allows an offset that is not aligned for a quint32.
// The caller must make sure that offset + 4 lies within the array, since nothing is checked here.
quint32 at32(const QByteArray& b, int offset) {
  quint32 v = 0;
  std::memcpy(&v, b.constData() + offset, 4);
  return v;
}

// A block is a 40-byte bitmap header followed by 24-bit rows, each padded to a multiple of four
// bytes. For 318 pixels a row takes 954 bytes, padded to 956, and 956 * 238 = 227528. For 638
// pixels it takes 1914, padded to 1916, and 1916 * 200 = 383200.
TEST(ReviewReportBlock, ReportCopyAndChartBlocksHaveTheirFixedShapes) {
  struct Case {
    QByteArray block;
    quint32 width, height, imageBytes;
  } cases[] = {{ReviewReport::CopyImageForReport(quadrants(640, 480)), 318, 238, 227528},
               {ReviewReport::CopyChartForReport(quadrants(500, 300)), 638, 200, 383200}};
  for (const Case& c : cases) {
    // Stops the test on a wrong size, because the reads below index into the block without a check
    // of their own.
    ASSERT_EQ(c.block.size(), qsizetype(40 + c.imageBytes));
    EXPECT_EQ(at32(c.block, 0), 40u);
    EXPECT_EQ(at32(c.block, 4), c.width);
    EXPECT_EQ(at32(c.block, 8), c.height);
    EXPECT_EQ(at32(c.block, 20), c.imageBytes);
    EXPECT_EQ(at32(c.block, 24), 3780u);
    // The first stored row is the picture's bottom row: blue on the left.
    EXPECT_EQ(quint8(c.block[40]), 255);
    EXPECT_EQ(quint8(c.block[41]), 0);
    EXPECT_EQ(quint8(c.block[42]), 0);
  }
  // The last block stays on the clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(638, 200));
  // A null picture gives an empty block rather than a header without pixels.
  EXPECT_TRUE(ReviewReport::CopyImageForReport(QImage()).isEmpty());
}

TEST_F(ReviewReportTest, ShippedTemplateTakesTheReport) {
  // QFile::copy does not overwrite, which works here because the fixture has not yet put a
  // template at that path.
  ASSERT_TRUE(QFile::copy(QStringLiteral(YRALUMET_SOURCE_DIR "/resources/Report.xlsx"),
                          view_.m_strReportPath));
  ASSERT_TRUE(ReviewReport::MakeReport(recording_, pictures_, names_, view_, opener_));
  const QJsonObject cells =
      inspect(ReviewReport::reportPath(home_.path(), names_))[QStringLiteral("cells")].toObject();
  // A label from the shipped template, so it must survive the filling.
  EXPECT_EQ(cells[QStringLiteral("I18")].toString(), QStringLiteral("ROI"));
  EXPECT_EQ(cells[QStringLiteral("B3")].toString(), QStringLiteral("가열로 3호"));
  EXPECT_DOUBLE_EQ(cells[QStringLiteral("H21")].toDouble(), 12.5);
}

// With all 20 ROI rows filled, neither the written template nor the one that
// ships lets a picture cover a label, a value or another picture.
TEST_F(ReviewReportTest, PicturesStandBesideTheTablesNotOverThem) {
  // Twenty ROIs fill rows 19 to 38, which takes in row 30, where the chart picture starts. The
  // chart can only stay clear of B30 if column A is at least as wide as the picture.
  recording_.ROICNT = 20;
  for (int i = 0; i < 20; ++i) recording_.rois[i].MAX = 100.0f + i;
  for (const bool shipped : {false, true}) {
    SCOPED_TRACE(shipped ? "shipped template" : "written template");
    // Both files must go before each round: QFile::copy would refuse to replace the first round's
    // template, and an old report could otherwise be measured in place of the new one.
    QFile::remove(view_.m_strReportPath);
    QFile::remove(ReviewReport::reportPath(home_.path(), names_));
    if (shipped)
      ASSERT_TRUE(QFile::copy(QStringLiteral(YRALUMET_SOURCE_DIR "/resources/Report.xlsx"),
                              view_.m_strReportPath));
    else
      ASSERT_TRUE(reporttemplate::write(view_.m_strReportPath));
    ASSERT_TRUE(ReviewReport::MakeReport(recording_, pictures_, names_, view_, opener_));
    const QJsonObject layout = xlsxpeer::run(QString::fromUtf8(kOverlaps),
                                             {ReviewReport::reportPath(home_.path(), names_)});
    // Checked before the overlaps, because a sheet without pictures would also report nothing
    // covered.
    EXPECT_EQ(layout[QStringLiteral("pictures")].toArray(),
              (QJsonArray{QStringLiteral("A30"), QStringLiteral("A7"), QStringLiteral("E7")}));
    // Each overlap is spelled out, such as "A7 covers B7", so a failure names the cells;
    // std::string makes the test log print it as text.
    EXPECT_EQ(layout[QStringLiteral("covered")].toString().toStdString(), "");
  }
}

TEST(ReviewReportChart, ChartPictureIsWhatThePlotSavesAndFillsTheReportRow) {
  CiPlotX plot;
  plot.resize(700, 260);
  QTemporaryDir dir;
  const QString bmp = dir.filePath(QStringLiteral("chart.bmp"));
  // Saved to a file first to have a reference for the picture made in memory.
  ASSERT_TRUE(plot.savePicture(bmp));
  const QImage picture = ReviewReport::chartPicture(plot);
  // Both sides are converted to one format, because QImage equality also compares formats and a
  // loaded BMP may use a different one.
  EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB888),
            QImage(bmp).convertToFormat(QImage::Format_RGB888));
  // The plot is 700 by 260, yet the block has the fixed size for 638 by 200.
  EXPECT_EQ(ReviewReport::CopyChartForReport(picture).size(), 40 + 383200);
}

}  // namespace
