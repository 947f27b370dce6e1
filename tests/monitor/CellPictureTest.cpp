#include <gtest/gtest.h>

#include <QFontMetrics>
#include <thread>
#include <vector>

#include "GridFixture.h"
#include "camera/DrawTextToImage.h"
#include "camera/MatImage.h"
#include "monitor/CDlgSubView.h"
#include "monitor/CDlgView.h"
#include "monitor/CellImage.h"
#include "monitor/CellPainter.h"
#include "monitor/CellPictureBoard.h"
#include "widgets/CSSPNCtrl.h"

namespace {

int countColour(const QImage& image, QRect area, QColor colour) {
  int n = 0;
  area = area.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == colour;
  return n;
}

int countColour(const cv::Mat& image, const cv::Scalar& colour) {
  cv::Mat hits;
  cv::inRange(image, colour, colour, hits);
  return cv::countNonZero(hits);
}

// Camera 0 with everything a cell draws: a noisy thermal and visible image,
// six ROIs with markers, values and level labels, a mask, two recordings,
// the light on and the diagnostic counters.
class CellPictures : public GridFixture {
 protected:
  CellPictures() : l(link(0)) {
    CDlgLive& u = unit(0);
    cv::RNG rng(3);
    u.m_matThermal.create(120, 160, CV_8UC1);
    rng.fill(u.m_matThermal, cv::RNG::UNIFORM, 0, 256);
    u.m_matVisible.create(240, 320, CV_8UC3);
    rng.fill(u.m_matVisible, cv::RNG::UNIFORM, 0, 256);
    u.m_bDual = 1;
    u.m_nOptionP = 7;
    u.m_nOptionM = 1;
    u.m_nOptionLV = 1;
    u.m_bEventRec = 1;
    u.m_bUserRec = 1;
    u.m_bLightState = 1;
    u.m_Mask[0] = {100, 70, 140, 110};
    u.m_bMaskEnable[0] = 1;
    // A range whose labels are wider than the main grid's bar.
    u.m_bAuto = 0;
    u.m_fManualH = 150.0f;
    u.m_fManualL = -20.0f;
    l.counters().keepAliveCount = 12;
    for (int k = 0; k < 6; ++k) {
      RoiSetting& r = l.rois()[k];
      r.ENABLE = 1;
      r.SX = 5 + (k % 3) * 50, r.SY = 5 + (k / 3) * 55, r.EX = r.SX + 40, r.EY = r.SY + 45;
      r.MODE = k % 3;
      r.LV1 = 60.0f + k;
      u.m_fRoiMax[k] = 55.5f + k;
      u.m_fRoiMin[k] = 21.2f;
      u.m_fRoiAvg[k] = 40.1f + k;
      u.m_ptRoiMax[k] = {r.SX + 10, r.SY + 10};
      u.m_ptRoiMin[k] = {r.SX + 20, r.SY + 30};
    }
    view.m_bNuvat = 1;
    view.m_nColor = 3;
  }

  // The picture as the window thread used to draw it, step by step, with
  // every label rendered afresh on this thread.
  QImage drawnHere(int displayMode, const CellStyle& style) {
    int mode = displayMode;
    const CellSource source = copyCellSource(unit(0), mode);
    cellpainter::CellImages images;
    cv::Mat bar;
    cellpainter::makeCellImages(images, bar, style.image, style.barWidth);
    cv::Mat* image =
        cellpainter::renderCellImage(source, style.largeCells, style.paletteEnd, images);
    if (!image) return {};
    cellpainter::OverlayStyle overlay;
    overlay.colorSetting = style.colorSetting;
    overlay.fontSize = style.fontSize;
    overlay.nuvat = style.nuvat;
    overlay.largeCells = style.largeCells;
    overlay.barColumns = style.barColumns;
    cellpainter::drawMasks(*image, source);
    cellpainter::drawRoiOverlay(*image, source, overlay);
    cellpainter::drawRecordingDots(*image, source);
    if (style.lightDot) cellpainter::drawLightDot(*image, source);
    cellpainter::ColourBarImages gradient;
    cellpainter::drawColourBar(bar, gradient, source, overlay);

    QImage cell(style.pictureWidth, style.image.height, QImage::Format_BGR888);
    cell.fill(QColor(0x40, 0x40, 0x40));
    cv::Mat target = matView(cell);
    image->copyTo(target(cv::Rect(0, 0, image->cols, image->rows)));
    const int columns = std::min(style.barColumns, target.cols - (image->cols + 2));
    bar(cv::Rect(0, 0, columns, bar.rows))
        .copyTo(target(cv::Rect(image->cols + 2, 0, columns, bar.rows)));
    return cell.convertToFormat(QImage::Format_RGB32);
  }

  // The unit's worker step on a thread of its own, as the unit worker runs it.
  void workerPass() {
    std::thread worker([this] { unit(0).MakeCellPictures(); });
    worker.join();
  }

  CameraLink& l;
};

}  // namespace

// What the workers make off the window thread is, pixel for pixel, the
// picture the window thread drew itself: every display mode, large and small
// cells, both windows.
TEST_F(CellPictures, WorkerPictureIsTheWindowThreadsDrawing) {
  CDlgView grid(view);
  CDlgSubView sub(view);
  sub.resize(1000, 700);
  for (int mode : {0, 1, 2}) {
    for (int code : {1, 4, 5, 7}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " layout " + std::to_string(code));
      unit(0).m_nOptionA = mode;
      unit(0).m_nOptionA2 = mode;
      grid.SetLayout(code);
      sub.SetLayout(code);
      grid.DrawCamera(0);
      sub.DrawCamera(0);
      workerPass();
      grid.DrawCamera(0);
      sub.DrawCamera(0);

      const QImage mainExpected = drawnHere(mode, *grid.cellStyle(unit(0)));
      const QImage subExpected = drawnHere(mode, *sub.cellStyle(unit(0)));
      ASSERT_FALSE(mainExpected.isNull());
      EXPECT_EQ(grid.cellPicture(0), mainExpected);
      EXPECT_EQ(sub.cellPicture(0), subExpected);
    }
  }
}

// A picture is made again only when something it shows changed, and one
// picture serves both windows when they ask for the same style.
TEST_F(CellPictures, MadeOncePerFrameAndStyleAndSharedByEqualStyles) {
  CDlgView grid(view);
  grid.SetLayout(3);
  const CellStyle style = *grid.cellStyle(unit(0));
  const std::shared_ptr<CellPictureBoard> board = CellPictureBoard::of(unit(0));
  board->request(CellPictureBoard::kSub, style);
  workerPass();
  const std::shared_ptr<const CellPicture> first = board->picture(CellPictureBoard::kMain);
  ASSERT_TRUE(first);
  EXPECT_EQ(board->picture(CellPictureBoard::kSub), first);

  workerPass();  // nothing new: the same picture stays
  EXPECT_EQ(board->picture(CellPictureBoard::kMain), first);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"new frame", [&] { ++unit(0).m_nFrameNumber; }},
      {"alarm level", [&] { unit(0).m_nAlarmLevel = 2; }},
      {"ROI result", [&] { unit(0).m_fRoiAvg[3] = 77.7f; }},
      {"light off", [&] { unit(0).m_bLightState = 0; }},
      {"ROI moved", [&] { l.rois()[1].EX += 3; }},
  };
  std::shared_ptr<const CellPicture> last = first;
  for (const Change& c : changes) {
    c.apply();
    workerPass();
    const std::shared_ptr<const CellPicture> now = board->picture(CellPictureBoard::kMain);
    EXPECT_NE(now, last) << c.what;
    EXPECT_EQ(board->picture(CellPictureBoard::kSub), now) << c.what;
    last = now;
  }

  // Another style for the second window: a picture of its own.
  CellStyle other = style;
  other.look.palette = 2;
  board->request(CellPictureBoard::kSub, other);
  workerPass();
  EXPECT_EQ(board->picture(CellPictureBoard::kMain), last);
  ASSERT_TRUE(board->picture(CellPictureBoard::kSub));
  EXPECT_NE(board->picture(CellPictureBoard::kSub), last);
  EXPECT_EQ(board->picture(CellPictureBoard::kSub)->style.look.palette, 2);

  // A camera off every page is drawn for nobody.
  grid.PageForward(9);
  board->request(CellPictureBoard::kSub, std::nullopt);
  EXPECT_FALSE(board->picture(CellPictureBoard::kMain));
}

// The window thread shows the worker's picture itself, without a copy, and a
// tick without a new picture leaves the cell as it is.
TEST_F(CellPictures, CellSharesTheWorkersPicture) {
  CDlgView grid(view);
  grid.SetLayout(1);
  drawCell(grid, 0);
  const std::shared_ptr<const CellPicture> made =
      CellPictureBoard::of(unit(0))->picture(CellPictureBoard::kMain);
  ASSERT_TRUE(made);
  EXPECT_EQ(grid.cellPicture(0).constBits(), made->cell.constBits());
  grid.DrawCamera(0);
  EXPECT_EQ(grid.cellPicture(0).constBits(), made->cell.constBits());
}

// A camera that stops sending: after 2 s without a frame both windows show
// its cells dimmed with the temperatures in grey and its recording mark dim;
// the next frame makes them live again.
TEST_F(CellPictures, CameraWithoutFramesForTwoSecondsLooksOldUntilTheNextFrame) {
  CDlgLive& u = unit(0);
  u.m_nOptionP = 2;
  u.m_nOptionLV = 0;
  l.rois()[0] = RoiSetting{120, 90, 40, 30, 80.0f, 120.0f, 0, 1, 0};
  for (int k = 1; k < kRoiSlots; ++k) l.rois()[k].ENABLE = 0;
  u.m_bEventRec = 1;
  CDlgView grid(view);
  CDlgSubView sub(view);
  sub.resize(1000, 700);
  grid.SetLayout(1);
  sub.SetLayout(1);

  auto tick = [&] {
    grid.DrawCamera(0);
    sub.DrawCamera(0);
    u.LiveThreadProc();  // the pass the tick wakes
    grid.DrawCamera(0);
    sub.DrawCamera(0);
  };
  const QColor green(0, 255, 0), grey(128, 128, 128), black(0, 0, 0);
  // ROI 0's value line: x' = 960 * 40 / 160 = 240, y' = 570 * 90 / 120 - 20 = 407.
  const QRect values(242, 407, 200, 12);
  const int barX = grid.imageWidth() + 2;
  struct Look {
    QColor centre;
    int greenValues, greyValues, blackBarTop, greyBarTop;
    std::uint32_t indicator;
  };
  auto look = [&](const QImage& p, int barLeft, CSSPNCtrl* indicator) {
    return Look{p.pixelColor(500, 250),
                countColour(p, values, green),
                countColour(p, values, grey),
                countColour(p, QRect(barLeft, 0, 28, 12), black),
                countColour(p, QRect(barLeft, 0, 28, 12), grey),
                indicator->backColor()};
  };

  l.ProcessFrame();  // a frame came
  tick();
  const Look live = look(grid.cellPicture(0), barX, grid.indicatorPanel(0));
  EXPECT_GT(live.greenValues, 0);
  EXPECT_EQ(live.greyValues, 0);
  EXPECT_GT(live.blackBarTop, 0);
  EXPECT_EQ(live.indicator, cellpainter::kIndicatorRecording);

  // Just under 2 s without a frame: still live.
  u.m_nLastFrameMs = CDlgLive::SteadyNowMs() - (CDlgLive::kStaleFrameMs - 200);
  tick();
  EXPECT_EQ(grid.cellPicture(0).pixelColor(500, 250), live.centre);

  u.m_nLastFrameMs = CDlgLive::SteadyNowMs() - (CDlgLive::kStaleFrameMs + 100);
  tick();
  for (int window = 0; window < 2; ++window) {
    SCOPED_TRACE(window == 0 ? "main grid" : "second window");
    const QImage p = window == 0 ? grid.cellPicture(0) : sub.cellPicture(0);
    const Look old = look(p, window == 0 ? barX : sub.imageWidth() + 2,
                          window == 0 ? grid.indicatorPanel(0) : sub.indicatorPanel(0));
    EXPECT_NEAR(old.centre.red(), live.centre.red() / 2, 1);
    EXPECT_EQ(old.greenValues, 0);
    EXPECT_GT(old.greyValues, 0);
    EXPECT_EQ(old.blackBarTop, 0);
    EXPECT_GT(old.greyBarTop, 0);
    EXPECT_EQ(old.indicator, cellpainter::kIndicatorRecordingStale);
  }

  l.ProcessFrame();  // the camera is back
  tick();
  const Look again = look(grid.cellPicture(0), barX, grid.indicatorPanel(0));
  EXPECT_EQ(again.centre, live.centre);
  EXPECT_GT(again.greenValues, 0);
  EXPECT_EQ(again.greyValues, 0);
  EXPECT_EQ(again.indicator, cellpainter::kIndicatorRecording);
}

// Temperatures wide enough to overrun the 28 columns the main grid shows of
// its colour bar ("150.0", "-20.0") are written smaller, whole.
TEST_F(CellPictures, ColourBarLabelsAreWholeInTheColumnsShown) {
  CDlgView grid(view);
  grid.SetLayout(1);
  unit(0).m_nOptionP = 0;
  drawCell(grid, 0);
  const QImage p = grid.cellPicture(0);
  const int barX = grid.imageWidth() + 2;

  const QString top = QStringLiteral("150.0");
  const int height = cellpainter::fittedTextHeight(top, 12, 28);
  EXPECT_LE(QFontMetrics(TextFont(height)).horizontalAdvance(top), 28);
  cv::Mat alone(20, 100, CV_8UC3, cv::Scalar(255, 255, 255));
  DrawTextToImage(alone, alone, top, height, 0, 0, cv::Scalar(0, 0, 0));
  const int whole = countColour(alone, cv::Scalar(0, 0, 0));
  ASSERT_GT(whole, 0);
  // Nothing else in the bar is black: the gradient's black is at its foot.
  EXPECT_EQ(countColour(p, QRect(barX, 0, 28, 16), Qt::black), whole);
}

// Cells too short for five labels (FONTSIZE 2 at 16 cells on a small screen)
// keep those that do not run into one drawn before them.
TEST(CellColourBar, LabelsThatWouldOverlapAreLeftOut) {
  CellSource source;
  source.look.autoRange = 1;
  source.frameMax = 150.0f;
  source.frameMin = 20.0f;
  cellpainter::OverlayStyle style;
  style.largeCells = true;
  style.barColumns = 28;
  for (const int h : {51, 200}) {
    SCOPED_TRACE(h);
    cv::Mat bar(h, 29, CV_8UC3, cv::Scalar(120, 120, 120));
    cellpainter::drawColourBarLabels(bar, source, style);
    // The top label alone, as it is drawn.
    cv::Mat topOnly(h, 29, CV_8UC3, cv::Scalar(120, 120, 120));
    const QString top = QStringLiteral("150.0");
    DrawTextToImage(topOnly, topOnly, top, cellpainter::fittedTextHeight(top, 12, 28), 0, 0,
                    cv::Scalar(0, 0, 0));
    const cv::Rect band(0, 0, 29, 12);
    EXPECT_EQ(cv::norm(bar(band), topOnly(band), cv::NORM_INF), 0);
    // The quarter label (117.5) shows where there is room for it.
    const int quarterTop = h / 4 - 13;
    const int quarterBlack =
        quarterTop >= 12 ? countColour(bar(cv::Rect(0, quarterTop, 29, 12)), cv::Scalar(0, 0, 0))
                         : 0;
    EXPECT_EQ(quarterBlack > 0, h == 200);
  }
}

// FONTSIZE 2 ("Big+") with 16 cells on a 1280 x 800 screen: every title is
// drawn whole, its camera number first, within its panel.
TEST_F(CellPictures, BigTitlesFitTheirPanelsWithTheNumberFirst) {
  view.m_nWorkRight = 1280;
  view.m_nWorkBottom = 760;
  view.m_nFontSize = 2;
  for (int i = 0; i < 16; ++i) unit(i).m_strPos = QStringLiteral("Boiler feed %1").arg(i + 1);
  CDlgView grid(view);
  grid.SetLayout(4);
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    CSSPNCtrl* title = grid.titlePanel(k);
    const QFontMetrics metrics(title->captionFont());
    EXPECT_LE(metrics.horizontalAdvance(title->shownCaption()), title->width());
    EXPECT_LE(metrics.height(), title->height());
    EXPECT_TRUE(title->shownCaption().startsWith(QStringLiteral(" %1.").arg(k + 1)));
  }
}
