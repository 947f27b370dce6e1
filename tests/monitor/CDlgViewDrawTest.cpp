/*
 * Draws single cells of the camera grid and checks the cached cell pictures pixel by pixel. A test
 * sets state on a unit or the view, picks a layout, calls drawCell for a camera and reads the
 * result through cellPicture or the title and indicator panels. SetLayout has to come before
 * drawCell, since it decides the picture size and which cameras have a cell. Later draws in the
 * same test show that a changed state replaces what was painted before.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "GridFixture.h"
#include "camera/Palette.h"
#include "monitor/CDlgView.h"
#include "widgets/CSSPNCtrl.h"

namespace {

// Layout 1 on the 1000 x 600 client with FONTSIZE 0: the picture is
// (5, 25)-(995, 595), so w = 960 and h = 570.
constexpr int kW = 960;
// The picture area is 990 pixels wide; 30 of them go to the colour bar, 28 for the bar and 2 for
// the gap before it, which leaves 960.
constexpr int kH = 570;

// Counts exact matches only, so blended edge pixels of text do not count. QRect's right() and
// bottom() are the last pixel inside, hence the <= in both loops.
int countColour(const QImage& image, QRect area, QColor colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == colour;
  return n;
}

class GridDrawing : public GridFixture {
 protected:
  // A flat 160 x 120 frame of value 200 under palette 2 gives the bare picture a single colour,
  // paletteColour(2, 200), so whatever is drawn on top stands out.
  GridDrawing() {
    fillThermal(0, 160, 120, 200);
    unit(0).m_nOptionP = 2;
  }
  QImage picture(const CDlgView& grid, int cell = 0) const { return grid.cellPicture(cell); }
};

}  // namespace

TEST_F(GridDrawing, PaletteImageFillsTheCellAndTheWidget) {
  CDlgView grid(view);
  grid.SetLayout(1);
  ASSERT_EQ(grid.imageWidth(), kW);
  ASSERT_EQ(grid.imageHeight(), kH);
  drawCell(grid, 0);

  const QColor expected = paletteColour(2, 200);
  // If the palette gave the background grey, the checks below would pass with nothing drawn.
  ASSERT_NE(expected, QColor(0x40, 0x40, 0x40));
  EXPECT_EQ(picture(grid).pixelColor(kW / 2, kH / 2), expected);
  EXPECT_EQ(picture(grid).pixelColor(kW - 1, kH - 1), expected);
  // What the screen shows is the cached picture at the picture's place.
  const QImage screen = grid.grab().toImage();
  // (5, 25) is the top left corner of the picture inside the widget.
  EXPECT_EQ(screen.pixelColor(5 + kW / 2, 25 + kH / 2), expected);
}

TEST_F(GridDrawing, CameraOffThePageIsNotDrawn) {
  fillThermal(3, 160, 120, 200);
  CDlgView grid(view);
  grid.SetLayout(2);
  // Layout 2 has four cells, so the page now shows cameras 5 to 8. Camera 0 has a frame but no
  // cell, and drawCell takes the camera, not the cell.
  grid.PageForward(5);
  drawCell(grid, 0);
  for (int k = 0; k < grid.cellsPerPage(); ++k)
    EXPECT_EQ(picture(grid, k).pixelColor(10, 50), QColor(0x40, 0x40, 0x40));
}

TEST_F(GridDrawing, RoiOutlineAndMarkersAtTheScaledPlace) {
  CameraLink& l = link(0);
  view.m_nColor = 3;  // green
  {
    // The inner braces end the hold on the unit's lock before drawCell runs.
    std::lock_guard<std::mutex> hold(unit(0).m_lock);
    RoiSetting& roi = l.rois()[0];
    roi.ENABLE = 1;
    roi.SX = 40, roi.SY = 30, roi.EX = 120, roi.EY = 90;
    unit(0).m_ptRoiMax[0] = {100, 60};
    unit(0).m_ptRoiMin[0] = {50, 80};
  }
  CDlgView grid(view);
  grid.SetLayout(1);
  drawCell(grid, 0);
  const QImage p = picture(grid);
  const QColor green(0, 255, 0), palette = paletteColour(2, 200);
  // x' = trunc(960 * 40 / 160) = 240, y' = trunc(570 * 30 / 120) = 142, ...
  EXPECT_EQ(p.pixelColor(240, 300), green);
  EXPECT_EQ(p.pixelColor(720, 300), green);
  EXPECT_EQ(p.pixelColor(480, 142), green);
  // 570 * 90 / 120 = 427.5 is cut to 427, as the top edge is cut from 142.5.
  EXPECT_EQ(p.pixelColor(480, 427), green);
  EXPECT_EQ(p.pixelColor(238, 300), palette);
  // The middle of the ROI keeps the palette colour: the rectangle is outlined, not filled.
  EXPECT_EQ(p.pixelColor(480, 300), palette);
  EXPECT_EQ(p.pixelColor(600, 285), palette);  // no markers without OPTION_M

  unit(0).m_nOptionM = 1;
  drawCell(grid, 0);
  const QImage marked = picture(grid);
  // Maximum at (600, 285): red ring inside a white one; minimum at (300, 380) in blue.
  EXPECT_EQ(marked.pixelColor(602, 285), QColor(255, 0, 0));
  // The rings are sampled 2 and 4 pixels right of the centre, which is 960 * 100 / 160 = 600 and
  // 570 * 60 / 120 = 285.
  EXPECT_EQ(marked.pixelColor(604, 285), QColor(255, 255, 255));
  EXPECT_EQ(marked.pixelColor(302, 380), QColor(0, 0, 255));
  // The ROI number and values are written in the overlay colour by the corners.
  EXPECT_GT(countColour(marked, QRect(241, 143, 40, 20), green), 0);
  // Both areas start at column 241, right of the left edge at 240. The upper one starts below the
  // top edge at 142 and the lower one ends at row 425, above the bottom edge at 427, to keep the
  // edges themselves out of the count.
  EXPECT_GT(countColour(marked, QRect(241, 407, 200, 19), green), 0);
}

TEST_F(GridDrawing, MasksOutlinedInRedWithoutALink) {
  // Scaled, this mask runs from (480, 285) to (720, 427), so the two red pixels below lie on its
  // left and top edges and (600, 350) lies inside it.
  unit(0).m_Mask[0] = {80, 60, 120, 90};
  unit(0).m_bMaskEnable[0] = 1;
  unit(0).m_Mask[1] = {10, 10, 20, 20};  // not enabled
  CDlgView grid(view);
  grid.SetLayout(1);
  drawCell(grid, 0);
  const QImage p = picture(grid);
  EXPECT_EQ(p.pixelColor(480, 350), QColor(255, 0, 0));
  EXPECT_EQ(p.pixelColor(600, 285), QColor(255, 0, 0));
  EXPECT_EQ(p.pixelColor(600, 350), paletteColour(2, 200));
  // Mask 1 would have its left edge at 960 * 10 / 160 = 60, through this very pixel, if it were
  // drawn.
  EXPECT_EQ(p.pixelColor(60, 60), paletteColour(2, 200));
}

// Masks and ROIs that reach the cell unheld (set while no link gave a frame
// size) once ended the process inside the line drawing; their edges inside
// the picture are drawn, and those far outside are not.
TEST_F(GridDrawing, CornersFarOutsideTheFrameDrawOnlyTheEdgesInside) {
  // The right edge scales to 960 * 5 / 160 = 30, but the bottom to 570 * 2000000000 / 120 =
  // 9500000000, which no 32-bit int can hold.
  unit(0).m_Mask[0] = {0, 0, 5, 2000000000};
  unit(0).m_bMaskEnable[0] = 1;
  // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
  // int. All four edges of this mask fall outside the picture, and its top lies below its bottom.
  unit(0).m_Mask[1] = {-2147483647 - 1, 400000000, 2147483647, -2000000000};
  unit(0).m_bMaskEnable[1] = 1;
  CDlgView grid(view);
  grid.SetLayout(1);
  drawCell(grid, 0);
  const QImage p = picture(grid);
  // Mask 0's right edge at x = 30 runs down the whole picture.
  EXPECT_EQ(p.pixelColor(30, 300), QColor(255, 0, 0));
  EXPECT_EQ(p.pixelColor(30, 560), QColor(255, 0, 0));
  EXPECT_EQ(p.pixelColor(600, 300), paletteColour(2, 200));
}

TEST_F(GridDrawing, TitleFollowsTheAlarmLevelAndIndicatorTheRecordings) {
  CDlgView grid(view);
  grid.SetLayout(1);
  CSSPNCtrl* title = grid.titlePanel(0);
  CSSPNCtrl* indicator = grid.indicatorPanel(0);
  struct Step {
    int level;
    std::uint32_t colour;
  };
  // The order matters: level 4 leaves the title as the step before painted it, so it is tried once
  // after level 1 and once after level 2, with different results.
  for (const Step& s : {Step{1, 0x00ACB5}, Step{4, 0x00ACB5}, Step{0, 0x358253}, Step{2, 0x004DBF},
                        Step{4, 0x004DBF}, Step{3, 0x004DBF}}) {
    unit(0).m_nAlarmLevel = s.level;
    drawCell(grid, 0);
    EXPECT_EQ(title->backColor(), s.colour) << "level " << s.level;
  }

  EXPECT_EQ(indicator->backColor(), 0x404040u);
  unit(0).m_bAlwaysRec = 1;
  drawCell(grid, 0);
  EXPECT_EQ(indicator->backColor(), 0x4040FFu);
  EXPECT_EQ(picture(grid).pixelColor(30, 10), QColor(255, 255, 0));  // yellow dot
  EXPECT_EQ(picture(grid).pixelColor(20, 10), paletteColour(2, 200));
  unit(0).m_bAlwaysRec = 0;
  drawCell(grid, 0);
  EXPECT_EQ(indicator->backColor(), 0x404040u);

  // A colour that is neither is left alone.
  indicator->setBackColor(0x123456);
  unit(0).m_bUserRec = 1;
  drawCell(grid, 0);
  EXPECT_EQ(indicator->backColor(), 0x123456u);
  // The user recording has its own dot, 10 pixels right of the other one, and it is drawn although
  // the panel kept its colour.
  EXPECT_EQ(picture(grid).pixelColor(40, 10), QColor(0, 255, 0));

  unit(0).m_bLightState = 1;
  drawCell(grid, 0);
  // This mark is placed from the right edge of the image, at 960 - 30 + 3 = 933.
  EXPECT_EQ(picture(grid).pixelColor(kW - 30 + 3, 10), QColor(255, 255, 255));
}

TEST_F(GridDrawing, ColourBarRunsHotToColdWithLabelsByLayout) {
  unit(0).m_nOptionP = 0;  // grey: the bar's value shows in its pixels
  unit(0).m_fMax = 60.0f;
  unit(0).m_fMin = 20.0f;
  CDlgView grid(view);
  grid.SetLayout(1);
  drawCell(grid, 0);
  const QImage p = picture(grid);
  const int barX = kW + 2;
  const QColor mid = p.pixelColor(barX + 27, kH * 3 / 8);
  EXPECT_EQ(mid.red(), mid.green());
  // At 3/8 of the height the bar should have lost 3/8 of 255, which is 95, leaving about 160.
  EXPECT_NEAR(mid.red(), 255 - 255 * 3 / 8, 3);
  EXPECT_GT(p.pixelColor(barX + 27, 20).red(), p.pixelColor(barX + 27, kH - 20).red());
  // The bar's 28 columns end the picture, two background columns before them.
  EXPECT_EQ(p.width(), barX + 28);
  EXPECT_EQ(p.pixelColor(kW + 1, kH / 2), QColor(0x40, 0x40, 0x40));

  // The quarter label (M + B) / 2 in light grey at (h / 2 + h) / 2 - 13.
  const QColor lightGrey(200, 200, 200);
  // (285 + 570) / 2 - 13 = 414. The bar is about 70 there and passes through 200 only near row
  // 123, so light grey in this strip comes from the label.
  const int quarterY = (kH / 2 + kH) / 2 - 13;
  EXPECT_GT(countColour(p, QRect(barX, quarterY, 28, 12), lightGrey), 0);
  EXPECT_GT(countColour(p, QRect(barX, kH - 15, 28, 12), lightGrey), 0);
  // The top label is black because the grey bar is nearly white at its hot end.
  EXPECT_GT(countColour(p, QRect(barX, 0, 28, 12), Qt::black), 0);

  // 25 cells: h = 95; no quarter labels.
  grid.SetLayout(5);
  drawCell(grid, 0);
  const QImage small = picture(grid);
  const int h = grid.imageHeight(), sx = grid.imageWidth() + 2;
  ASSERT_EQ(h, 95);
  // With h = 95 the strip starts at (47 + 95) / 2 - 13 = 58, where the bar itself is far darker
  // than 200.
  EXPECT_EQ(countColour(small, QRect(sx, (h / 2 + h) / 2 - 13, 28, 12), lightGrey), 0);
  EXPECT_GT(countColour(small, QRect(sx, h - 15, 28, 12), lightGrey), 0);
}

TEST_F(GridDrawing, VisibleModeWithoutDualShowsTheVisibleImageOnce) {
  unit(0).m_nOptionA = 1;
  unit(0).m_bDual = 0;
  unit(0).m_matVisible = cv::Mat(240, 320, CV_8UC3, cv::Scalar(10, 200, 30));
  CDlgView grid(view);
  grid.SetLayout(1);
  drawCell(grid, 0);
  // cv::Scalar holds blue, green, red, so (10, 200, 30) comes out as QColor(30, 200, 10).
  EXPECT_EQ(picture(grid).pixelColor(kW / 2, kH / 2), QColor(30, 200, 10));
  // Without a dual camera the draw itself sets the option back to 0, which is why the next draw
  // shows the thermal picture.
  EXPECT_EQ(unit(0).m_nOptionA, 0);
  drawCell(grid, 0);
  EXPECT_EQ(picture(grid).pixelColor(kW / 2, kH / 2), paletteColour(2, 200));
}

TEST_F(GridDrawing, FusedModeDrawsThePaletteImageAtTheVisibleSize) {
  unit(0).m_nOptionA = 2;
  unit(0).m_bDual = 1;
  unit(0).m_nOptionP = 0;
  unit(0).m_matVisible = cv::Mat(240, 320, CV_8UC3, cv::Scalar(10, 200, 30));
  CDlgView grid(view);
  for (int code : {1, 5}) {
    grid.SetLayout(code);
    drawCell(grid, 0);
    // A plain visible scene has no edges: the grey thermal picture shows.
    EXPECT_EQ(picture(grid).pixelColor(grid.imageWidth() / 2, grid.imageHeight() / 2),
              QColor(200, 200, 200))
        << code;
  }
  // Without a visible image nothing is drawn: the cell keeps what it had.
  unit(0).m_matVisible.release();
  // SetLayout puts the cells back to the background, so finding 0x40 afterwards proves that the
  // draw left the cell alone.
  grid.SetLayout(1);
  drawCell(grid, 0);
  EXPECT_EQ(picture(grid).pixelColor(kW / 2, kH / 2), QColor(0x40, 0x40, 0x40));
}

TEST_F(GridDrawing, CellsTooSmallForAnImageAreSkipped) {
  view.m_nWorkRight = 605 + 10 + 200;
  view.m_nWorkBottom = 235 + 80 + 150;
  CDlgView grid(view);
  grid.SetLayout(7);  // pictures 23 pixels wide: no room for the bar
  // 23 - 30 would be negative; the width is held at 0 and the cell keeps a null picture.
  EXPECT_EQ(grid.imageWidth(), 0);
  drawCell(grid, 0);
  EXPECT_TRUE(picture(grid).isNull());
  grid.SetLayout(1);
  EXPECT_GT(grid.imageWidth(), 0);
  drawCell(grid, 0);
  EXPECT_EQ(picture(grid).pixelColor(5, 50), paletteColour(2, 200));
}

TEST_F(GridDrawing, SiemensValueOnTheFirstFiveCameras) {
  view.m_bSiemensUse = 1;
  // Index 2 is among the first five cameras, and 5 is the first index past them. Layout 3 has room
  // for both.
  for (int i : {2, 5}) fillThermal(i, 160, 120, 200);
  std::vector<int> asked;
  CDlgView grid(view);
  grid.setSiemensLineSource([&](int line) -> std::optional<int> {
    asked.push_back(line);
    return 354;
  });
  grid.SetLayout(3);
  drawCell(grid, 2);
  drawCell(grid, 5);
  // The source is asked with the camera's index, and for camera 5 it is not asked at all.
  EXPECT_EQ(asked, std::vector<int>{2});
  const QColor green(0, 255, 0);
  const int w = grid.imageWidth();
  EXPECT_GT(countColour(picture(grid, 2), QRect(w - 30, 10, 30, 16), green), 0);
  EXPECT_EQ(countColour(picture(grid, 5), QRect(w - 30, 10, 30, 16), green), 0);
}

TEST_F(GridDrawing, InstantSnapshotIsWrittenBeforeItIsOpened) {
  QTemporaryDir records;
  view.setRecordRoot(records.path() + u'/');
  view.m_bErrorView = 1;
  struct Open {
    QString path;
    // The file size at the moment of the opener call; measured later it could not tell whether
    // writing came first.
    qint64 bytesThen;
  };
  std::vector<Open> opened;
  CDlgView grid(view);
  // A fixed day folder makes the whole path predictable.
  grid.setDateFolderSource([] { return QStringLiteral("20261217"); });
  grid.setFileOpener([&](const QString& path) {
    opened.push_back({path, QFileInfo(path).size()});
  });
  grid.SetLayout(1);

  drawCell(grid, 0);
  EXPECT_TRUE(opened.empty());  // not asked for

  unit(0).m_bInstantRequest = 1;
  drawCell(grid, 0);
  const QString expected = records.path() + QStringLiteral("/20261217/CAM1/EVENT/Instant.jpg");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].path, expected);
  EXPECT_GT(opened[0].bytesThen, 0);
  // A request is good for one snapshot: the draw that serves it clears it.
  EXPECT_EQ(unit(0).m_bInstantRequest.load(), 0);
  const cv::Mat saved = cv::imread(expected.toStdString());
  ASSERT_FALSE(saved.empty());
  // The saved image has the width of the picture without the colour bar.
  EXPECT_EQ(saved.cols, kW);
  EXPECT_EQ(saved.rows, kH);

  // A second request of the day replaces it.
  unit(0).m_bInstantRequest = 1;
  drawCell(grid, 0);
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(QDir(records.path() + QStringLiteral("/20261217/CAM1/EVENT")).entryList(QDir::Files),
            QStringList{QStringLiteral("Instant.jpg")});

  // Without ERROR_VIEW the request waits.
  view.m_bErrorView = 0;
  unit(0).m_bInstantRequest = 1;
  drawCell(grid, 0);
  EXPECT_EQ(unit(0).m_bInstantRequest.load(), 1);
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(GridDrawing, SnapshotThatCannotBeWrittenIsNotOpened) {
  QTemporaryDir records;
  QFile blocker(records.filePath(QStringLiteral("20261217")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the day folder goes
  blocker.close();
  view.setRecordRoot(records.path() + u'/');
  view.m_bErrorView = 1;
  int opened = 0;
  CDlgView grid(view);
  grid.setDateFolderSource([] { return QStringLiteral("20261217"); });
  grid.setFileOpener([&](const QString&) { ++opened; });
  grid.SetLayout(1);
  unit(0).m_bInstantRequest = 1;
  drawCell(grid, 0);
  EXPECT_EQ(opened, 0);
}

TEST_F(GridDrawing, DiagnosticCountersOnlyWithNuvatAndALink) {
  unit(0).m_nOptionP = 0;  // grey: no red in the picture itself
  const QRect counters(20, 20, 200, 75);
  const QColor red(255, 0, 0);
  CDlgView grid(view);
  grid.SetLayout(1);

  view.m_bNuvat = 1;
  drawCell(grid, 0);  // no link: nothing to count
  EXPECT_EQ(countColour(picture(grid), counters, red), 0);

  CameraLink& l = link(0);
  l.counters().keepAliveCount = 12;
  l.counters().aliveReplyCount = 11;
  l.counters().framesCompleted = 340;
  l.counters().framesDroppedIncomplete = 2;
  drawCell(grid, 0);
  const QImage p = picture(grid);
  for (int line = 0; line < 4; ++line)
    EXPECT_GT(countColour(p, QRect(20, 20 + 20 * line, 200, 11), red), 0) << line;

  view.m_bNuvat = 0;
  drawCell(grid, 0);
  EXPECT_EQ(countColour(picture(grid), counters, red), 0);
}
