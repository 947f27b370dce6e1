#include "monitor/PopupPlacement.h"

#include <algorithm>
#include <climits>

namespace popupplacement {

namespace {

// Room for the banner and buttons and a picture that still shows something.
constexpr int kSmallestPictureHeight = 120;
constexpr int kSmallestWidth = 260;

}  // namespace

QSize clientSize(const QSize& area, const QSize& frameExtra, const QSize& natural, int pictureTop,
                 int step) {
  const int room = (kPlacesInView - 1) * step;
  const int height = std::min(
      natural.height(),
      std::max(pictureTop + kSmallestPictureHeight, area.height() - room - frameExtra.height()));
  const int naturalPicture = std::max(1, natural.height() - pictureTop);
  const int proportional = natural.width() * std::max(0, height - pictureTop) / naturalPicture;
  const int width = std::min(
      natural.width(),
      std::max(kSmallestWidth, std::min(proportional, area.width() - room - frameExtra.width())));
  return {width, height};
}

Cascade cascade(const QRect& area, const QSize& frame, int step) {
  Cascade c;
  c.frame = frame;
  step = std::max(1, step);
  c.columns = std::max(0, area.width() - frame.width()) / step + 1;
  c.rows = std::max(0, area.height() - frame.height()) / step + 1;
  // Cascade n starts n steps right of the top-left corner; its k-th popup is
  // k steps down and k right, wrapping to the left edge. Over all cascades
  // this visits every grid position exactly once.
  for (int n = 0; n < c.columns; ++n) {
    for (int k = 0; k < c.rows; ++k) {
      c.places.push_back(area.topLeft() + QPoint((n + k) % c.columns * step, k * step));
      c.rowOf.push_back(k);
    }
  }
  return c;
}

int choosePlace(const Cascade& cascade, const std::vector<int>& taken, int preferred) {
  const int count = static_cast<int>(cascade.places.size());
  auto holders = [&](int place) {
    return static_cast<long>(std::count(taken.begin(), taken.end(), place));
  };
  if (preferred >= 0 && preferred < count && holders(preferred) == 0) return preferred;
  int best = 0;
  long fewest = LONG_MAX;
  for (int place = 0; place < count; ++place) {
    const long n = holders(place);
    if (n == 0) return place;
    if (n < fewest) {
      fewest = n;
      best = place;
    }
  }
  return best;
}

bool stacksBelow(const Cascade& cascade, int a, int b) {
  const int count = static_cast<int>(cascade.rowOf.size());
  const int rowA = a >= 0 && a < count ? cascade.rowOf[a] : 0;
  const int rowB = b >= 0 && b < count ? cascade.rowOf[b] : 0;
  if (rowA != rowB) return rowA < rowB;
  return a < b;
}

}  // namespace popupplacement
