#include "monitor/PopupPlacement.h"

#include <gtest/gtest.h>

#include <set>

using namespace popupplacement;

namespace {

constexpr QSize kNatural(650, 531);
constexpr int kPictureTop = 86;
constexpr QSize kFrame(8, 28);  // what the window manager adds round a popup

}  // namespace

// The popup keeps its size where a cascade of kPlacesInView fits at it, and
// shrinks for one where not, the picture keeping its proportions, down to a
// floor.
TEST(PopupPlacement, ThePopupShrinksUntilACascadeFitsTheArea) {
  const int room = (kPlacesInView - 1) * kCascadePx;
  const struct {
    QSize area;
    QSize client;
  } cases[] = {
      // Room to spare: the natural size.
      {kNatural + kFrame + QSize(room, room) + QSize(100, 100), kNatural},
      // The main grid of a 1280 x 800 screen: lower, and narrower in step.
      {QSize(665, 470), QSize(300, 470 - room - kFrame.height())},
      // Wide but low: the picture keeps its shape, it does not stretch.
      {QSize(2000, 470), QSize(300, 470 - room - kFrame.height())},
      // Tall but narrow: as narrow as the area allows.
      {QSize(600, 2000), QSize(600 - room - kFrame.width(), kNatural.height())},
      // Tiny: the floor, a cascade or not.
      {QSize(200, 150), QSize(260, kPictureTop + 120)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.width() << "x" << c.area.height());
    EXPECT_EQ(clientSize(c.area, kFrame, kNatural, kPictureTop, kCascadePx), c.client);
  }
}

// Every place of the cascade keeps the frame inside the area, no two
// coincide, and the first cascade runs one step down and right a popup.
TEST(PopupPlacement, PlacesCoverTheAreaOnceEachFirstCascadeDiagonal) {
  const QRect area(610, 300, 665, 470);
  const QSize frame(320, 320);
  const Cascade c = cascade(area, frame, kCascadePx);
  EXPECT_EQ(c.columns, (665 - 320) / kCascadePx + 1);
  EXPECT_EQ(c.rows, (470 - 320) / kCascadePx + 1);
  ASSERT_EQ(c.places.size(), size_t(c.columns * c.rows));
  std::set<std::pair<int, int>> seen;
  for (const QPoint& p : c.places) {
    EXPECT_TRUE(area.contains(QRect(p, frame))) << p.x() << "," << p.y();
    seen.insert({p.x(), p.y()});
  }
  EXPECT_EQ(seen.size(), c.places.size());
  for (int k = 0; k < c.rows; ++k)
    EXPECT_EQ(c.places[size_t(k)], area.topLeft() + QPoint(k, k) * kCascadePx);

  // A frame larger than the area: one place, the top-left corner.
  const Cascade big = cascade(area, QSize(700, 500), kCascadePx);
  ASSERT_EQ(big.places.size(), 1u);
  EXPECT_EQ(big.places[0], area.topLeft());
}

TEST(PopupPlacement, APopupTakesItsOwnPlaceAgainElseTheFirstFreeElseTheLeastCrowded) {
  const Cascade c = cascade(QRect(0, 0, 150, 90), QSize(90, 30), kCascadePx);  // 3 x 3 places
  ASSERT_EQ(c.places.size(), 9u);
  const struct {
    std::vector<int> taken;
    int preferred;
    int chosen;
  } cases[] = {
      {{}, -1, 0},                                 // the first popup: the first place
      {{0, 1}, -1, 2},                             // the first free one
      {{0, 1}, 5, 5},                              // its own place, free
      {{0, 5}, 5, 1},                              // its own place, taken meanwhile
      {{0, 1}, 42, 2},                             // a place of a larger cascade
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1}, -1, 2},  // all taken: the fewest hold it
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.preferred);
    EXPECT_EQ(choosePlace(c, k.taken, k.preferred), k.chosen);
  }
}

// Stacking follows the cascade: a lower row above the rows over it (their
// title bars stay clear), on one row the later place above.
TEST(PopupPlacement, LowerRowsStackAboveHigherOnesAndLaterPlacesOnARow) {
  const Cascade c = cascade(QRect(0, 0, 150, 90), QSize(90, 30), kCascadePx);
  // Places in order: (0,0) (1,1) (2,2) (1,0) (2,1) (0,2) (2,0) (0,1) (1,2).
  EXPECT_TRUE(stacksBelow(c, 0, 1));
  EXPECT_TRUE(stacksBelow(c, 1, 2));
  EXPECT_FALSE(stacksBelow(c, 1, 0));
  EXPECT_TRUE(stacksBelow(c, 0, 3));  // both on the top row
  EXPECT_TRUE(stacksBelow(c, 3, 1));  // the next cascade's first, above the top row only
  EXPECT_TRUE(stacksBelow(c, 3, 5));
  EXPECT_FALSE(stacksBelow(c, 2, 3));
}
