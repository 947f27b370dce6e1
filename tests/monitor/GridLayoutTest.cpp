/*
 * Pins the gridlayout functions to exact pixels for a 1000 x 600 client area. A layout code
 * decides the cells, rows and columns, the font size decides the height of the title strip, and
 * cellRects turns both into a picture, a title and an indicator rectangle for each cell. The
 * expected numbers are worked out by hand, so a change in a margin or in rounding fails here.
 */
#include "monitor/GridLayout.h"

#include <gtest/gtest.h>

// In the rectangle's own (global) namespace, where gtest looks for them.
static bool operator==(const RectLTRB& a, const RectLTRB& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// gtest calls this from its own templates when a comparison fails, so the message shows the edges
// instead of raw bytes.
[[maybe_unused]] static void PrintTo(const RectLTRB& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace {

const RectLTRB kClient{0, 0, 1000, 600};

}  // namespace

TEST(GridLayout, CellsRowsAndColumnsOfEveryCode) {
  struct Case {
    int code, cells, rows, columns;
    bool large;
  };
  // A code is not a cell count: 10 means six cells in two rows of three, and it is not large
  // although code 4 with 16 cells is.
  for (const Case& c : {Case{1, 1, 1, 1, true}, Case{2, 4, 2, 2, true}, Case{3, 9, 3, 3, true},
                        Case{4, 16, 4, 4, true}, Case{5, 25, 5, 5, false}, Case{6, 36, 6, 6, false},
                        Case{7, 49, 7, 7, false}, Case{10, 6, 2, 3, false}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(gridlayout::normalizeCode(c.code), c.code);
    EXPECT_EQ(gridlayout::cellsPerPage(c.code), c.cells);
    EXPECT_EQ(gridlayout::rows(c.code), c.rows);
    EXPECT_EQ(gridlayout::columns(c.code), c.columns);
    EXPECT_EQ(gridlayout::isLargeCellLayout(c.code), c.large);
    EXPECT_EQ(gridlayout::cellRects(c.code, 0, kClient).size(), static_cast<size_t>(c.cells));
  }
}

TEST(GridLayout, UnknownCodesFallBackToOneCell) {
  // 8 and 9 lie in the gap between the known codes 7 and 10, so a plain range check would let them
  // through.
  for (int code : {0, -1, 8, 9, 11, 100}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(gridlayout::normalizeCode(code), 1);
    EXPECT_EQ(gridlayout::cellsPerPage(code), 1);
    ASSERT_EQ(gridlayout::cellRects(code, 0, kClient).size(), 1u);
  }
}

TEST(GridLayout, OneCellWithFontSizeOne) {
  const auto cells = gridlayout::cellRects(1, 1, kClient);
  ASSERT_EQ(cells.size(), 1u);
  // The bottom is 595, not the 600 that the row rule of the larger grids would give: 40 + (600 -
  // 35) - 5.
  EXPECT_EQ(cells[0].picture, (RectLTRB{5, 40, 995, 595}));
  EXPECT_EQ(cells[0].title, (RectLTRB{5, 5, 965, 38}));
  EXPECT_EQ(cells[0].indicator, (RectLTRB{968, 5, 995, 38}));
}

TEST(GridLayout, GridCellsLieRowByRowWithTruncatedSizes) {
  // 9 cells, FONTSIZE 0: cw = (1000 - 15) / 3 = 328, h = (600 - 60) / 3 = 180.
  const auto nine = gridlayout::cellRects(3, 0, kClient);
  // Columns repeat every 328 + 5 = 333 and rows every 180 + 20 = 200; the picture is 5 less than
  // cw and h, hence 323 x 175.
  EXPECT_EQ(nine[0].picture, (RectLTRB{5, 25, 328, 200}));
  EXPECT_EQ(nine[4].picture, (RectLTRB{338, 225, 661, 400}));
  EXPECT_EQ(nine[4].title, (RectLTRB{338, 205, 631, 223}));
  EXPECT_EQ(nine[4].indicator, (RectLTRB{634, 205, 661, 223}));
  EXPECT_EQ(nine[8].picture, (RectLTRB{671, 425, 994, 600}));

  // 6 cells, FONTSIZE 2: two rows of three; h = (600 - 110) / 2 = 245.
  const auto six = gridlayout::cellRects(10, 2, kClient);
  EXPECT_EQ(six[2].picture, (RectLTRB{671, 60, 994, 300}));
  EXPECT_EQ(six[3].picture, (RectLTRB{5, 360, 328, 600}));
  EXPECT_EQ(six[3].title, (RectLTRB{5, 305, 298, 358}));

  // 49 cells: (1000 - 35) / 7 = 137.86 -> 137; (600 - 140) / 7 = 65.7 -> 65.
  const auto many = gridlayout::cellRects(7, 0, kClient);
  EXPECT_EQ(many[48].picture,
            (RectLTRB{5 + 6 * 142, 25 + 6 * 85, 5 + 6 * 142 + 132, 25 + 6 * 85 + 60}));
}

TEST(GridLayout, MeasuresByFontSize) {
  EXPECT_EQ(gridlayout::titleBand(0), 25);
  EXPECT_EQ(gridlayout::titleBand(1), 40);
  // Sizes other than 0 and 1, negative ones too, take the largest measures.
  EXPECT_EQ(gridlayout::titleBand(7), 60);
  EXPECT_EQ(gridlayout::rowGap(0), 20);
  EXPECT_EQ(gridlayout::rowGap(1), 35);
  EXPECT_EQ(gridlayout::rowGap(-3), 55);
  EXPECT_EQ(gridlayout::titlePoints(0), 9.0);
  EXPECT_EQ(gridlayout::titlePoints(1), 15.0);
  EXPECT_EQ(gridlayout::titlePoints(2), 30.0);
}
