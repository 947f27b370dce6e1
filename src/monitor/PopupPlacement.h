#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// Where the alarm popups stand over an area of the screen (the main window's
// camera grid): on a grid of places `step` pixels apart that keep a popup's
// frame inside the area, handed out as cascades running down and to the
// right. A step is more than a title bar, so in a cascade every title stays
// in sight when the later popups stand above the earlier ones. The popups
// shrink until a cascade of kPlacesInView fits.
namespace popupplacement {

inline constexpr int kCascadePx = 30;
inline constexpr int kPlacesInView = 6;

struct Cascade {
  QSize frame;  // a popup with its window frame
  int columns = 1;
  int rows = 1;
  std::vector<QPoint> places;  // frame corners, in the order they are handed out
  std::vector<int> rowOf;      // the grid row of each place
};

// The popup's client size for an area: the natural size when a cascade of
// kPlacesInView fits at it; else smaller, the picture below `pictureTop`
// keeping the natural proportions, but never below room for the banner, the
// buttons and a small picture.
QSize clientSize(const QSize& area, const QSize& frameExtra, const QSize& natural, int pictureTop,
                 int step);

// The cascade of frames of size `frame` over `area`. A frame larger than
// the area stands at the area's top-left corner (one place).
Cascade cascade(const QRect& area, const QSize& frame, int step);

// The place a popup takes: `preferred` (its place when it was last shown)
// when it lies in the cascade and none of `taken` is it, else the first
// free place; with every place taken, the one the fewest popups hold.
int choosePlace(const Cascade& cascade, const std::vector<int>& taken, int preferred);

// Stacking order, bottom first: a popup on a lower row stands above those of
// the rows above it, whose title bars then stay clear; on one row the later
// place stands above. True when place `a` goes below place `b`.
bool stacksBelow(const Cascade& cascade, int a, int b);

}  // namespace popupplacement
