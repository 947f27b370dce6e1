/*
 * Checks which camera lands in which cell and what the grid does with clicks and keys. SetLayout
 * fixes the number of cells and stores the code in the INI file; the page start and the group
 * filter then decide which cameras fill them in order. The link is kept both ways, cellCamera from
 * cell to camera and m_nMainCell from camera to cell, with -1 for none. Clicks are turned into a
 * camera through the picture rectangles and reported by signals.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <vector>

#include "GridFixture.h"
#include "monitor/CDlgChart.h"
#include "monitor/CDlgView.h"
#include "platform/IniFile.h"
#include "widgets/CSSPNCtrl.h"
#include "widgets/CiPlotX.h"

namespace {

class GridLayoutView : public GridFixture {
 protected:
  // Reads the INI file itself, so a code that was changed only in memory would be noticed.
  QString storedView() const { return profileString(view.m_strIniPath, u"ETC", u"VIEW"); }
  QStringList captions(const CDlgView& grid) const {
    QStringList list;
    for (int k = 0; k < grid.cellsPerPage(); ++k) list << grid.titlePanel(k)->caption();
    return list;
  }
  // Bundles the signal's three arguments so that one EXPECT_EQ compares a whole emission.
  struct SetupRequest {
    int slot, camera, opener;
    bool operator==(const SetupRequest&) const = default;
  };
  // The middle of the picture, well away from the border pixel, which does not count as a hit.
  QPoint inside(const CDlgView& grid, int cell) const {
    const RectLTRB r = grid.pictureRect(cell);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(GridLayoutView, EnterAndEscStopAtTheGrid) {
  // A dialog around the grid would close on Esc if the key got past it.
  QDialog top;
  auto* grid = new CDlgView(view, &top);
  grid->SetLayout(4);
  top.show();
  for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &press);
    // QWidget ignores key presses by default, and an ignored press travels on to the parent. The
    // parent could accept it too, so the visibility checks below are needed as well.
    EXPECT_TRUE(press.isAccepted());
  }
  EXPECT_TRUE(top.isVisible());
  EXPECT_TRUE(grid->isVisible());
}

}  // namespace

TEST_F(GridLayoutView, NineCellsShowTheFirstNineCameras) {
  CDlgView grid(view);
  EXPECT_EQ(grid.width(), 1000);
  EXPECT_EQ(grid.height(), 600);
  grid.SetLayout(3);
  EXPECT_EQ(storedView(), QStringLiteral("3"));
  EXPECT_EQ(view.m_nLayoutCode, 3);
  for (int k = 0; k < 9; ++k) {
    // arg() fills both %1 places with the same number, which counts from 1 while k counts from 0.
    EXPECT_EQ(grid.titlePanel(k)->caption(), QStringLiteral(" %1. Cam-%1").arg(k + 1));
    EXPECT_EQ(grid.cellCamera(k), k);
    EXPECT_EQ(unit(k).m_nMainCell, k);
    EXPECT_FALSE(grid.titlePanel(k)->isHidden());
    EXPECT_FALSE(grid.indicatorPanel(k)->isHidden());
    EXPECT_EQ(grid.indicatorPanel(k)->caption(), QStringLiteral("Rec"));
  }
  for (int k = 9; k < gridlayout::kMaxCells; ++k) {
    EXPECT_TRUE(grid.titlePanel(k)->isHidden());
    EXPECT_TRUE(grid.indicatorPanel(k)->isHidden());
    EXPECT_EQ(grid.cellCamera(k), -1);
  }
  for (int i = 9; i < ViewRecord::kCameraCount; ++i) EXPECT_EQ(unit(i).m_nMainCell, -1);
  // w = picture width - 30, h = picture height.
  EXPECT_EQ(grid.imageWidth(), 323 - 30);
  EXPECT_EQ(grid.imageHeight(), 175);
}

TEST_F(GridLayoutView, GridEndsAboveTheFormsBottomWhenTheBarsTakeMore) {
  CDlgView grid(view);
  grid.SetLayout(4);
  // The form is 235 + 600 + 80 high less the bars; bars of 80 pixels leave it as laid out.
  const struct {
    // 760 - 240 = 520 and 700 - 240 = 460, but 900 would give 660 and is held at the laid-out 600.
    int formBottom, height;
  } cases[] = {{760, 520}, {900, 600}, {700, 460}};
  for (const auto& c : cases) {
    // The same grid shrinks, grows back and shrinks again, so a new height must not be worked out
    // from the last one.
    grid.FitIntoForm(c.formBottom);
    EXPECT_EQ(grid.height(), c.height) << c.formBottom;
    EXPECT_EQ(grid.cellsPerPage(), 16);
    EXPECT_LE(grid.pictureRect(15).bottom, grid.height()) << c.formBottom;
    EXPECT_EQ(grid.imageHeight(), grid.pictureRect(0).bottom - grid.pictureRect(0).top);
  }
}

TEST_F(GridLayoutView, TitlesTakeTheFontOfTheFontSize) {
  view.m_nFontSize = 1;
  CDlgView grid(view);
  grid.SetLayout(1);
  // Panel 37 is hidden in a one-cell layout and still has to carry the font.
  const PanelFont font = grid.titlePanel(37)->panelFont();
  EXPECT_EQ(font.name, QStringLiteral("Tahoma"));
  EXPECT_TRUE(font.bold);
  EXPECT_EQ(font.sizePoints, 15.0);
  EXPECT_EQ(grid.titlePanel(0)->geometry(), QRect(5, 5, 960, 33));
  // The title ends at 965 and the indicator fills 968 to 995, the right end of the picture area.
  EXPECT_EQ(grid.indicatorPanel(0)->geometry(), QRect(968, 5, 27, 33));
  EXPECT_EQ(grid.pictureRect(0).bottom, 595);
}

TEST_F(GridLayoutView, UnknownStoredCodeGivesOneCell) {
  CDlgView grid(view);
  grid.SetLayout(3);
  // Coming from nine cells, the fallback also has to empty cells 1 to 8 and overwrite the stored
  // 3.
  grid.SetLayout(42);
  EXPECT_EQ(grid.layoutCode(), 1);
  EXPECT_EQ(storedView(), QStringLiteral("1"));
  EXPECT_EQ(grid.cellCamera(0), 0);
  EXPECT_EQ(grid.cellCamera(1), -1);
  EXPECT_TRUE(grid.titlePanel(1)->isHidden());
  EXPECT_EQ(unit(1).m_nMainCell, -1);
}

TEST_F(GridLayoutView, SixCellsTakeSixCameras) {
  CDlgView grid(view);
  grid.SetLayout(10);
  EXPECT_EQ(grid.cellsPerPage(), 6);
  EXPECT_EQ(grid.cellCamera(5), 5);
  EXPECT_EQ(grid.cellCamera(6), -1);
  EXPECT_EQ(unit(6).m_nMainCell, -1);
  // Cell 3 starts the second row, so the six cells stand as three columns by two rows.
  EXPECT_EQ(grid.pictureRect(3).left, grid.pictureRect(0).left);
  EXPECT_GT(grid.pictureRect(3).top, grid.pictureRect(2).top);
}

TEST_F(GridLayoutView, PagingForwardStopsAtShiftEnd) {
  CDlgView grid(view);
  grid.SetLayout(3);
  EXPECT_FALSE(grid.PageForward(190));
  EXPECT_EQ(grid.pageStart(), 190);
  // 190 + 5 is cut to 200 - 9 = 191, the last start that fills nine cells; the true result reports
  // that the end was reached.
  EXPECT_TRUE(grid.PageForward(5));
  EXPECT_EQ(grid.pageStart(), 191);
  EXPECT_EQ(grid.titlePanel(0)->caption(), QStringLiteral(" 192. Cam-192"));
  EXPECT_EQ(grid.cellCamera(8), 199);
  EXPECT_EQ(unit(199).m_nMainCell, 8);
  EXPECT_EQ(unit(0).m_nMainCell, -1);

  grid.PageBack(188);
  EXPECT_EQ(grid.pageStart(), 3);
  // 3 - 5 would be negative and is held at 0.
  grid.PageBack(5);
  EXPECT_EQ(grid.pageStart(), 0);
  EXPECT_EQ(grid.cellCamera(0), 0);
}

TEST_F(GridLayoutView, ShiftEndBelowOnePageShowsTheFirstCameras) {
  view.m_nShiftEnd = 5;
  CDlgView grid(view);
  grid.SetLayout(3);
  EXPECT_TRUE(grid.PageForward(1));
  // 5 - 9 = -4 is kept as the page start, yet the cells are filled from camera 0.
  EXPECT_EQ(grid.pageStart(), -4);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(grid.cellCamera(k), k);
}

TEST_F(GridLayoutView, GroupFilterCountsOnlyTheGroupsCameras) {
  for (int i : {3, 9, 150}) unit(i).m_nGroup = 2;
  CDlgView grid(view);
  grid.SetLayout(2);
  // Moves the page first, so that the return to 0 below is the filter's doing.
  grid.PageForward(7);
  grid.SetGroupFilter(2);
  EXPECT_EQ(grid.pageStart(), 0);
  EXPECT_EQ(captions(grid), (QStringList{QStringLiteral(" 4. Cam-4"), QStringLiteral(" 10. Cam-10"),
                                         QStringLiteral(" 151. Cam-151"), QString()}));
  EXPECT_EQ(unit(150).m_nMainCell, 2);
  EXPECT_EQ(unit(0).m_nMainCell, -1);

  // The start counts members of the group: 1 skips camera 3, not camera 0.
  grid.PageForward(1);
  EXPECT_EQ(captions(grid), (QStringList{QStringLiteral(" 10. Cam-10"),
                                         QStringLiteral(" 151. Cam-151"), QString(), QString()}));
  // 1 + 2 = 3 equals the size of the group, so no member is left to show and the page is empty.
  grid.PageForward(2);
  EXPECT_EQ(grid.pageStart(), 3);
  EXPECT_EQ(captions(grid), (QStringList{QString(), QString(), QString(), QString()}));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(grid.cellCamera(k), -1);
  for (int i : {3, 9, 150}) EXPECT_EQ(unit(i).m_nMainCell, -1);

  grid.SetGroupFilter(0);
  EXPECT_EQ(grid.cellCamera(0), 0);
}

TEST_F(GridLayoutView, DoubleClickTakesTheFirstFreeSetupWindow) {
  CDlgView grid(view);
  grid.SetLayout(2);
  std::vector<SetupRequest> spy;
  QObject::connect(&grid, &CDlgView::setupWindowRequested, [&](int slot, int camera, int opener) {
    spy.push_back({slot, camera, opener});
  });
  link(1);
  link(2);

  // Not linked, the border pixel, between cells: nothing.
  grid.OnLButtonDblClk(inside(grid, 0));
  const RectLTRB r1 = grid.pictureRect(1);
  // The leftmost column of the picture is its border, and two pixels further left lies the gap
  // between the cells.
  grid.OnLButtonDblClk({r1.left, (r1.top + r1.bottom) / 2});
  grid.OnLButtonDblClk({r1.left - 2, (r1.top + r1.bottom) / 2});
  EXPECT_EQ(spy.size(), 0);

  view.m_bSetupInUse[0] = 1;
  grid.OnLButtonDblClk(inside(grid, 1));
  ASSERT_EQ(spy.size(), 1);
  EXPECT_EQ(spy[0], (SetupRequest{1, 1, 0}));
  // The grid marks the window as taken while handling the double click, which is why the next one
  // gets window 2.
  EXPECT_EQ(view.m_bSetupInUse[1].load(), 1);

  grid.OnLButtonDblClk(inside(grid, 2));
  ASSERT_EQ(spy.size(), 2);
  EXPECT_EQ(spy[1], (SetupRequest{2, 2, 0}));
  // All three in use.
  grid.OnLButtonDblClk(inside(grid, 1));
  EXPECT_EQ(spy.size(), 2);
}

TEST_F(GridLayoutView, ClickWidensTheCamerasTrendLine) {
  // Set before RebuildChannels, which builds the chart's channels; camera 120 below has none.
  view.m_nShiftEnd = 50;
  CDlgChart chart(view);
  chart.RebuildChannels();
  CDlgView grid(view);
  grid.setTrendWindow(&chart);
  grid.SetLayout(7);
  std::vector<int> spy;
  QObject::connect(&grid, &CDlgView::cameraClicked, [&](int camera) { spy.push_back(camera); });

  grid.OnLButtonDown(inside(grid, 7));
  EXPECT_EQ(chart.plot()->channelLineWidth(7), 4);
  grid.OnLButtonDown(inside(grid, 3));
  EXPECT_EQ(chart.plot()->channelLineWidth(3), 4);
  EXPECT_EQ(chart.plot()->channelLineWidth(7), 1);
  EXPECT_EQ(spy, (std::vector<int>{7, 3}));

  // Camera 120 (shown through its group) has no channel: every line goes back
  // to width 1.
  unit(120).m_nGroup = 3;
  grid.SetGroupFilter(3);
  // Asserted because the click below only tests the case without a channel if camera 120 is really
  // in the cell.
  ASSERT_EQ(grid.cellCamera(0), 120);
  grid.OnLButtonDown(inside(grid, 0));
  for (int c = 0; c < chart.plot()->channelCount(); ++c)
    EXPECT_EQ(chart.plot()->channelLineWidth(c), 1) << c;
}
