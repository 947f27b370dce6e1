#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// Where the next alarm popup's frame goes on a screen: on a grid of
// positions kCascadePx apart that keep the whole frame on the screen's
// available area, walked as cascades running down and to the right, the
// first position that no shown popup stands on. Popups therefore never hide
// one another exactly however many are raised; when every position is taken
// (more popups than the grid holds) the least crowded one is used.
namespace popupplacement {

inline constexpr int kCascadePx = 30;

// `frame` is the popup's size with its window frame; `taken` the frame
// corners of the popups already shown. A frame larger than the area is put
// at the area's top-left corner.
QPoint place(const QRect& available, const QSize& frame, const std::vector<QPoint>& taken);

}  // namespace popupplacement
