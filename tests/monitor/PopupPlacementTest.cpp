#include "monitor/PopupPlacement.h"

#include <gtest/gtest.h>

#include <set>

using namespace popupplacement;

namespace {

constexpr QSize kNatural(650, 531);
constexpr int kPictureTop = 86;
constexpr QSize kFrame(2, 25);  // what the window manager adds round a popup
constexpr int kTitleBar = 20;   // of the frame's top, the title bar
constexpr int kStep = kTitleBar + kStepGapPx;
constexpr int kTitleWidth = 300;  // the room a popup's title needs, frame included

}  // namespace

// The popup keeps its size where kPlacesInView places fit at it, and shrinks
// where not: as large as the places allow, the picture keeping its
// proportions as far as the width allows, never narrower than its title,
// never below a floor.
TEST(PopupPlacement, ThePopupShrinksUntilThePlacesFit) {
  const struct {
    QSize area;
    int minWidth;
    QSize client;
  } cases[] = {
      // Room to spare for two lanes of ten: the natural size.
      {QSize(2 * (kNatural.width() + kFrame.width()),
             kNatural.height() + kFrame.height() + 9 * kStep),
       kTitleWidth, kNatural},
      // The main grid of a 1280 x 800 screen: two lanes of ten, each popup as
      // wide as its title; lower pictures than the popup's shape.
      {QSize(665, 470), kTitleWidth, QSize(300, 470 - 9 * kStep - kFrame.height())},
      // Wide but low: five lanes of four, the picture in shape.
      {QSize(2000, 470), kTitleWidth, QSize(397, 358)},
      // Tall but narrow: one lane, as wide as the area.
      {QSize(600, 2000), kTitleWidth, QSize(597, 495)},
      // Tiny: the floor, as wide as the title needs.
      {QSize(200, 150), kTitleWidth, QSize(kTitleWidth, kPictureTop + 60)},
      {QSize(200, 150), 0, QSize(260, kPictureTop + 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.width() << "x" << c.area.height());
    const QSize client = clientSize(c.area, kFrame, kNatural, kPictureTop, kStep, c.minWidth);
    EXPECT_EQ(client, c.client);
    // Where it is above the floor, the places fit.
    if (client != QSize(std::max(260, c.minWidth), kPictureTop + 60)) {
      EXPECT_GE(cascade(QRect(QPoint(), c.area), client + kFrame, kStep).places.size(),
                std::size_t(kPlacesInView));
    }
  }
}

// Over any area, every place keeps its frame inside the area, no two
// coincide, and no popup covers the title bar (title and close box) of one
// that stands below it in the stacking; so a title is always in sight.
TEST(PopupPlacement, NoPlaceCoversTheTitleBarOfAPlaceBelowIt) {
  const struct {
    QRect area;
    QSize frame;
  } cases[] = {
      {QRect(605, 302, 665, 470), QSize(302, 254)},  // the main grid, twenty popups
      {QRect(0, 0, 1280, 800), QSize(652, 556)},     // the whole screen, natural size
      {QRect(610, 300, 665, 470), QSize(320, 320)}, {QRect(0, 0, 2000, 470), QSize(399, 383)},
      {QRect(0, 0, 300, 200), QSize(700, 500)},  // larger than the area: one place
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame.width() << "x" << c.frame.height());
    const Cascade places = cascade(c.area, c.frame, kStep);
    ASSERT_FALSE(places.places.empty());
    std::set<std::pair<int, int>> seen;
    for (std::size_t a = 0; a < places.places.size(); ++a) {
      const QRect frameA(places.places[a], c.frame);
      if (c.frame.width() <= c.area.width() && c.frame.height() <= c.area.height()) {
        EXPECT_TRUE(c.area.contains(frameA)) << a;
      }
      seen.insert({frameA.x(), frameA.y()});
      const QRect titleA(frameA.topLeft(), QSize(c.frame.width(), kTitleBar));
      for (std::size_t b = 0; b < places.places.size(); ++b) {
        if (a == b || !stacksBelow(places, int(a), int(b))) continue;
        EXPECT_FALSE(QRect(places.places[b], c.frame).intersects(titleA))
            << "place " << b << " covers the title of place " << a;
      }
    }
    EXPECT_EQ(seen.size(), places.places.size());
  }
  // Two lanes of ten over the main grid, the first a cascade down and right.
  const Cascade grid = cascade(QRect(605, 302, 665, 470), QSize(302, 254), kStep);
  EXPECT_EQ(grid.lanes, 2);
  EXPECT_EQ(grid.rows, 10);
  // The rightmost lane first.
  EXPECT_EQ(grid.places[0], QPoint(605 + 332, 302));
  EXPECT_EQ(grid.places[1].y(), 302 + kStep);
  EXPECT_GT(grid.places[1].x(), 605 + 332);
  EXPECT_EQ(grid.places[10], QPoint(605, 302));
}

// Over the part of a 1280 x 800 screen's main window that the popups have
// (below its information panel), twenty popups fit with their whole titles,
// a delta-T alarm's included, under the title bars that window managers draw
// (openbox 20 pixels, icewm 24, xfwm4 29, metacity 37, kwin 41).
TEST(PopupPlacement, TwentyFitUnderEachWindowManagersTitleBar) {
  const QRect area(0, 302, 1270, 474);
  constexpr int kDeltaTitleWidth = 390;
  for (const int bar : {20, 24, 29, 37, 41}) {
    SCOPED_TRACE(bar);
    const QSize frame(2, bar + 1);
    const int step = bar + kStepGapPx;
    const QSize client = clientSize(area.size(), frame, kNatural, kPictureTop, step,
                                    kDeltaTitleWidth - frame.width());
    EXPECT_GE(client.width() + frame.width(), kDeltaTitleWidth);
    EXPECT_GT(client.height(), kPictureTop);
    EXPECT_GE(cascade(area, client + frame, step).places.size(), std::size_t(kPlacesInView));
  }
}

TEST(PopupPlacement, APopupTakesItsOwnPlaceAgainElseTheFirstFreeElseTheLeastCrowded) {
  const Cascade c = cascade(QRect(0, 0, 270, 90), QSize(90, 30), kStep);  // 3 lanes x 3 rows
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

// Stacking follows the rows: a lower row above the rows over it (their title
// bars stay clear), whatever the lane.
TEST(PopupPlacement, LowerRowsStackAboveHigherOnes) {
  const Cascade c = cascade(QRect(0, 0, 270, 90), QSize(90, 30), kStep);
  // Places in order: lane 0 rows 0-2, lane 1 rows 0-2, lane 2 rows 0-2.
  EXPECT_TRUE(stacksBelow(c, 0, 1));
  EXPECT_TRUE(stacksBelow(c, 1, 2));
  EXPECT_FALSE(stacksBelow(c, 1, 0));
  EXPECT_TRUE(stacksBelow(c, 3, 1));  // the next lane's first, below the first lane's second
  EXPECT_FALSE(stacksBelow(c, 5, 7));
  EXPECT_TRUE(stacksBelow(c, 4, 2));
}
