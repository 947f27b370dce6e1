#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// Where the alarm popups stand over an area of the screen (the main window's
// camera grid): in lanes side by side that never overlap, each a cascade
// running down, a step apart, and to the right as far as the lane leaves
// room. A step is more than a title bar, and a popup lower in its lane
// stands above the ones before it, so no popup covers the title bar (the
// title and the close box) of another: two popups less than a step apart
// in height stand in different lanes. The popups shrink until
// kPlacesInView places fit.
namespace popupplacement {

// The step where the window frame is not known (no window manager).
inline constexpr int kCascadePx = 24;
// What a step leaves of the popup below a title bar, as a seam between two.
inline constexpr int kStepGapPx = 4;
inline constexpr int kPlacesInView = 20;

struct Cascade {
  QSize frame;  // a popup with its window frame
  int lanes = 1;
  int rows = 1;                // places in a lane
  std::vector<QPoint> places;  // frame corners in the order they are handed out
  std::vector<int> rowOf;      // the row of each place in its lane
};

// The popup's client size for an area: the natural size when kPlacesInView
// places fit at it; else the largest smaller one that fits them, the picture
// below `pictureTop` keeping the natural proportions where the width allows;
// never narrower than `minWidth` (room for the title) nor lower than room
// for the banner, the buttons and a small picture.
QSize clientSize(const QSize& area, const QSize& frameExtra, const QSize& natural, int pictureTop,
                 int step, int minWidth);

// The places of frames of size `frame` over `area`: as many lanes as the
// width holds, as many rows as the height holds, handed out lane by lane,
// the rightmost lane first, top first. A frame larger than the area stands at its top-left corner
// (one place).
Cascade cascade(const QRect& area, const QSize& frame, int step);

// The place a popup takes: `preferred` (its place when it was last shown)
// when it lies in the cascade and none of `taken` is it, else the first
// free place; with every place taken, the one the fewest popups hold.
int choosePlace(const Cascade& cascade, const std::vector<int>& taken, int preferred);

// Stacking order, bottom first: a popup on a lower row stands above those of
// the rows above it, whose title bars then stay clear. True when place `a`
// goes below place `b`.
bool stacksBelow(const Cascade& cascade, int a, int b);

}  // namespace popupplacement
