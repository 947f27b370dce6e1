#include "monitor/PopupPlacement.h"

#include <algorithm>
#include <climits>

namespace popupplacement {

QPoint place(const QRect& available, const QSize& frame, const std::vector<QPoint>& taken) {
  const int columns = std::max(0, available.width() - frame.width()) / kCascadePx + 1;
  const int rows = std::max(0, available.height() - frame.height()) / kCascadePx + 1;
  auto at = [&](int column, int row) {
    return available.topLeft() + QPoint(column * kCascadePx, row * kCascadePx);
  };
  QPoint best = available.topLeft();
  long bestCount = LONG_MAX;
  // Cascade n starts n steps right of the top-left corner; its k-th popup is
  // k steps down and k right, wrapping to the left edge. Over all cascades
  // this visits every grid position exactly once.
  for (int n = 0; n < columns; ++n) {
    for (int k = 0; k < rows; ++k) {
      const QPoint p = at((n + k) % columns, k);
      const long count = std::count(taken.begin(), taken.end(), p);
      if (count == 0) return p;
      if (count < bestCount) {
        bestCount = count;
        best = p;
      }
    }
  }
  return best;
}

}  // namespace popupplacement
