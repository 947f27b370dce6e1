/*
 * Checks the second monitoring window against the same view and cameras that the main grid uses:
 * cell geometry, paging, group filter, buttons, drawing, closing and the double-click that asks
 * for a set-up window. The fixture owns one window, and tests that compare the two build a main
 * grid beside it. Each window records its cells in its own field of the camera unit, so one can
 * page without disturbing the other. SetLayout comes before any look at cells, as it decides which
 * camera each one shows and where it lies.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

#include "GridFixture.h"
#include "camera/Palette.h"
#include "monitor/CDlgSubView.h"
#include "monitor/CDlgView.h"
#include "platform/IniFile.h"
#include "widgets/CSSPNCtrl.h"
#include "widgets/CiPlotX.h"

namespace {

using Edges = std::array<int, 4>;  // left, top, right, bottom (exclusive)
Edges edges(const RectLTRB& r) { return {r.left, r.top, r.right, r.bottom}; }
// QRect::right() and bottom() give the last pixel inside, one less than the exclusive edges used
// here, so both are built from the width and height.
Edges edges(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

class SubViewTest : public GridFixture {
 protected:
  // The expected rectangles, image sizes and click points below are worked out for this client
  // size.
  SubViewTest() { sub.resize(800, 600); }
  CDlgSubView sub{view};
};

}  // namespace

TEST_F(SubViewTest, CellsLieBelowTheBandForEveryLayout) {
  // Cell 4 of layout 3 is column 1, row 1: its left is 5 + 261 + 5 = 271 and its picture top is
  // 135 + 143 + 20 = 298. FONTSIZE 1 makes the title 33 pixels high instead of 18, which moves the
  // picture down by 15.
  struct Case {
    int code, fontSize, cell;
    Edges picture, title, indicator;
  };
  // 800 x 600 client, cells from y = 110.
  const Case cases[] = {
      {1, 0, 0, {5, 135, 795, 595}, {5, 115, 765, 133}, {768, 115, 795, 133}},
      {1, 1, 0, {5, 150, 795, 595}, {5, 115, 765, 148}, {768, 115, 795, 148}},
      // cw = 785 / 3 = 261, h = 430 / 3 = 143.
      {3, 0, 0, {5, 135, 261, 273}, {5, 115, 231, 133}, {234, 115, 261, 133}},
      {3, 0, 4, {271, 298, 527, 436}, {271, 278, 497, 296}, {500, 278, 527, 296}},
      // Six cells with FONTSIZE 1: cw = 261, h = (600 - 180) / 2 = 210.
      {10, 1, 5, {537, 395, 793, 600}, {537, 360, 763, 393}, {766, 360, 793, 393}},
  };
  for (const Case& c : cases) {
    // Set before SetLayout, which reads it while placing the cells. The first two cases share code
    // 1, so choosing the same layout again must still recompute the rectangles.
    view.m_nFontSize = c.fontSize;
    sub.SetLayout(c.code);
    const std::string what = "code " + std::to_string(c.code) + " cell " + std::to_string(c.cell);
    EXPECT_EQ(edges(sub.pictureRect(c.cell)), c.picture) << what;
    EXPECT_EQ(edges(sub.titlePanel(c.cell)->geometry()), c.title) << what;
    EXPECT_EQ(edges(sub.indicatorPanel(c.cell)->geometry()), c.indicator) << what;
    // The plot stands in the band at the top right and keeps its place whatever the layout or font
    // size.
    EXPECT_EQ(sub.plot()->geometry(), QRect(635, 9, 160, 102)) << what;
  }
  view.m_nFontSize = 0;
  sub.SetLayout(1);
  // The picture is 790 wide (5 to 795); 40 of that is kept free at the right of the image, where
  // the colour bar goes. The height, 595 - 135 = 460, is used in full.
  EXPECT_EQ(sub.imageWidth(), 790 - 40);
  EXPECT_EQ(sub.imageHeight(), 460);
  // The layout is not stored; the main grid's stays as it was.
  EXPECT_TRUE(
      profileString(view.m_strIniPath, QStringLiteral("ETC"), QStringLiteral("VIEW")).isEmpty());
}

TEST_F(SubViewTest, ResizingLaysTheCellsOutAgain) {
  sub.SetLayout(1);
  sub.resize(1000, 700);
  // Qt holds back the resize event of a hidden widget until it is shown, so the new layout can
  // only be checked after this.
  sub.show();
  EXPECT_EQ(edges(sub.pictureRect(0)), (Edges{5, 135, 995, 695}));
  EXPECT_EQ(edges(sub.cellArea()), (Edges{0, 110, 1000, 700}));
}

TEST_F(SubViewTest, CellsTakeTheSecondWindowIndexAndPageToTheLastCamera) {
  view.m_nShiftEnd = 50;
  CDlgView grid(view);
  grid.SetLayout(3);
  sub.SetLayout(3);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(sub.cellCamera(i), i);
    EXPECT_EQ(unit(i).m_nSubCell, i);
    EXPECT_EQ(sub.titlePanel(i)->caption(), QStringLiteral(" %1. Cam-%1").arg(i + 1));
  }
  EXPECT_EQ(unit(9).m_nSubCell, -1);

  // Both grids step by 5 past SHIFT_END 50: the main grid stops at 41, this
  // window goes on to the last page of all 200 cameras.
  bool mainEnd = false;
  // Sixty steps of 5 are more than enough to reach both ends. The last page is kept full instead
  // of running over: 50 - 9 = 41 for the main grid and 200 - 9 = 191 here, neither a multiple of
  // 5.
  for (int n = 0; n < 60; ++n) {
    mainEnd = grid.PageForward(5);
    sub.PageForward(5);
  }
  EXPECT_TRUE(mainEnd);
  EXPECT_EQ(grid.pageStart(), 41);
  EXPECT_EQ(sub.pageStart(), 191);
  EXPECT_EQ(sub.cellCamera(8), 199);
  EXPECT_EQ(unit(199).m_nSubCell, 8);
  EXPECT_EQ(unit(199).m_nMainCell, -1);
  // Camera index 41 opens the main grid's page but has left this window's, so its two cell fields
  // must differ.
  EXPECT_EQ(unit(41).m_nSubCell, -1);
  EXPECT_EQ(unit(41).m_nMainCell, 0);

  // Stepping back further than the current start stops at 0.
  sub.PageBack(200);
  EXPECT_EQ(sub.pageStart(), 0);
  EXPECT_EQ(unit(0).m_nSubCell, 0);
}

TEST_F(SubViewTest, GroupSelectorListsEveryGroupEvenUnnamed) {
  view.m_strGroupName[1] = QStringLiteral("Line A");
  view.m_strGroupName[2] = QStringLiteral("Line B");
  // Group 3 gets members but no name, so its selector entry is blank and must still filter.
  for (int i : {4, 10, 77}) unit(i).m_nGroup = 3;
  sub.SetLayout(2);
  // Moves off the first page so that the return to 0 after choosing a group can be seen.
  sub.PageForward(1);
  sub.show();
  QComboBox* selector = sub.groupSelector();
  // "ALL" and 20 groups; an entry's index is the group number.
  ASSERT_EQ(selector->count(), 21);
  EXPECT_EQ(selector->itemText(0), QStringLiteral("ALL"));
  EXPECT_EQ(selector->itemText(2), QStringLiteral("Line B"));
  EXPECT_EQ(selector->itemText(3), QString());

  sub.OnCbnSelchangeGroup(3);
  EXPECT_EQ(sub.pageStart(), 0);
  EXPECT_EQ(sub.cellCamera(0), 4);
  EXPECT_EQ(sub.cellCamera(1), 10);
  EXPECT_EQ(sub.cellCamera(2), 77);
  // Only three cameras match, so the fourth cell is left with no camera and an empty title.
  EXPECT_EQ(sub.cellCamera(3), -1);
  EXPECT_EQ(sub.titlePanel(3)->caption(), QString());
  // Showing again keeps the filter selected.
  sub.hide();
  sub.show();
  EXPECT_EQ(selector->currentIndex(), 3);
  EXPECT_EQ(sub.cellCamera(0), 4);
}

TEST_F(SubViewTest, LayoutAndPagingButtons) {
  view.m_nShift = 7;
  struct Press {
    const char* caption;
    int layout;
    int pageStart;
  };
  // The presses run in order on one window, each starting from the page the last one left: 0 + 7 =
  // 7, + 1 = 8, - 1 = 7, - 7 = 0. The double arrows move by m_nShift, the single ones by one
  // camera.
  const Press presses[] = {{"4", 2, 0},    {"》》", 2, 7}, {"》", 2, 8}, {"《", 2, 7},
                           {"《《", 2, 0}, {"6", 10, 0},   {"49", 7, 0}, {"16", 4, 0},
                           {"25", 5, 0},   {"36", 6, 0},   {"9", 3, 0},  {"1", 1, 0}};
  for (const Press& p : presses) {
    QPushButton* b = sub.button(QString::fromUtf8(p.caption));
    ASSERT_NE(b, nullptr) << p.caption;
    b->click();
    EXPECT_EQ(sub.layoutCode(), p.layout) << p.caption;
    EXPECT_EQ(sub.pageStart(), p.pageStart) << p.caption;
  }
}

TEST_F(SubViewTest, SharedButtonsAskForTheToolbarCommands) {
  std::vector<ToolCommand> asked;
  QObject::connect(&sub, &CDlgSubView::commandRequested,
                   [&asked](ToolCommand c) { asked.push_back(c); });
  const std::pair<const char*, ToolCommand> buttons[] = {{"SET", ToolCommand::Set},
                                                         {"Review", ToolCommand::Review},
                                                         {"DB", ToolCommand::DbSearch},
                                                         {"Search", ToolCommand::Search},
                                                         {"Help", ToolCommand::Help}};
  for (const auto& [caption, command] : buttons) {
    // Emptied for each button, so the size check also catches a click that emits twice.
    asked.clear();
    sub.button(QString::fromLatin1(caption))->click();
    ASSERT_EQ(asked.size(), 1u) << caption;
    EXPECT_EQ(asked[0], command) << caption;
  }
}

TEST_F(SubViewTest, DrawsWithTheSecondDisplayModeIntoItsOwnCell) {
  link(1);
  fillThermal(1, 160, 120, 200);
  unit(1).m_nOptionP = 2;
  // The two display modes are set to differ, so reading the main grid's field by mistake would
  // leave the cell without the palette image.
  unit(1).m_nOptionA = 1;   // main grid: visible image (none here)
  unit(1).m_nOptionA2 = 0;  // this window: palette image
  sub.SetLayout(2);
  const QColor dark(0x40, 0x40, 0x40);
  const int w = sub.imageWidth(), h = sub.imageHeight();
  drawCell(sub, 1);
  EXPECT_EQ(sub.cellPicture(1).pixelColor(w / 2, h / 2), paletteColour(2, 200));
  EXPECT_EQ(sub.cellPicture(0).pixelColor(w / 2, h / 2), dark);
  // The colour bar stands 2 pixels right of the image, up to the picture's edge.
  EXPECT_EQ(sub.cellPicture(1).pixelColor(w + 1, h / 2), dark);
  // Columns w and w + 1 stay background as a gap; the bar begins at w + 2.
  EXPECT_NE(sub.cellPicture(1).pixelColor(w + 2, h / 2), dark);
  EXPECT_NE(sub.cellPicture(1).pixelColor(sub.cellPicture(1).width() - 1, h / 2), dark);

  // A camera not on this page draws nothing.
  fillThermal(0, 160, 120, 200);
  // Cells now show cameras 4 to 7. Cell 1 held an image before, so finding it dark also shows that
  // paging wiped the old picture.
  sub.PageForward(4);
  drawCell(sub, 1);
  for (int cell = 0; cell < 4; ++cell)
    EXPECT_EQ(sub.cellPicture(cell).pixelColor(w / 2, h / 2), dark) << cell;
}

TEST_F(SubViewTest, HottestValueIsWhiteHereAndPaletteColouredInTheMainGrid) {
  // Looks for a palette whose top colour is not white; with a white one both windows would look
  // the same and the test would prove nothing.
  int palette = 1;
  while (palette < 10 && paletteColour(palette, 255) == QColor(Qt::white)) ++palette;
  ASSERT_NE(paletteColour(palette, 255), QColor(Qt::white));
  link(0);
  fillThermal(0, 160, 120, 255);
  unit(0).m_nOptionP = palette;
  CDlgView grid(view);
  grid.SetLayout(1);
  sub.SetLayout(1);
  drawCell(grid, 0);
  drawCell(sub, 0);
  EXPECT_EQ(sub.cellPicture(0).pixelColor(100, 100), QColor(Qt::white));
  EXPECT_EQ(grid.cellPicture(0).pixelColor(100, 100), paletteColour(palette, 255));
}

TEST_F(SubViewTest, CloseBoxHidesAndWritesSubopenZero) {
  // Starts from "1" so that the "0" read later can only come from closing.
  writeProfileString(view.m_strIniPath, u"SET", u"SUBOPEN", QStringLiteral("1"));
  sub.show();
  ASSERT_TRUE(sub.isVisible());
  EXPECT_TRUE(sub.close());
  EXPECT_FALSE(sub.isVisible());
  EXPECT_EQ(profileString(view.m_strIniPath, QStringLiteral("SET"), QStringLiteral("SUBOPEN")),
            QStringLiteral("0"));

  // Esc hides it too, but writes nothing.
  writeProfileString(view.m_strIniPath, u"SET", u"SUBOPEN", QStringLiteral("1"));
  sub.show();
  // Sent straight to the window, so the result does not depend on which widget has the keyboard
  // focus.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&sub, &esc);
  EXPECT_FALSE(sub.isVisible());
  EXPECT_EQ(profileString(view.m_strIniPath, QStringLiteral("SET"), QStringLiteral("SUBOPEN")),
            QStringLiteral("1"));
}

TEST_F(SubViewTest, DoubleClickOpensASetupWindowAsTheSecondWindow) {
  link(0);
  sub.SetLayout(1);
  std::vector<std::array<int, 3>> asked;
  QObject::connect(&sub, &CDlgSubView::setupWindowRequested,
                   [&asked](int slot, int camera, int opener) {
                     asked.push_back({slot, camera, opener});
                   });
  // x = 5 is the picture's left edge, which counts as border and asks for nothing.
  sub.OnLButtonDblClk(QPoint(5, 300));  // on the picture's border
  EXPECT_TRUE(asked.empty());
  sub.OnLButtonDblClk(QPoint(400, 300));
  ASSERT_EQ(asked.size(), 1u);
  // Slot 0, camera index 0, and opener 1, which stands for this second window.
  EXPECT_EQ(asked[0], (std::array<int, 3>{0, 0, 1}));
  // The slot is already marked as taken, although the test's handler only records the request and
  // opens no window.
  EXPECT_EQ(view.m_bSetupInUse[0].load(), 1);
}
