#include "monitor/PopupPlacement.h"

#include <algorithm>
#include <climits>

namespace popupplacement {

namespace {

// Room for the banner and buttons and a picture that still shows the alarm
// ROI: low enough that twenty title bars as tall as some window managers
// draw them (37 to 41 pixels) fit over a 1280 x 800 screen's main window.
constexpr int kSmallestPictureHeight = 60;
constexpr int kSmallestWidth = 260;

}  // namespace

QSize clientSize(const QSize& area, const QSize& frameExtra, const QSize& natural, int pictureTop,
                 int step, int minWidth) {
  const int lowest = pictureTop + kSmallestPictureHeight;
  const int narrowest = std::max(kSmallestWidth, minWidth);
  const int naturalPicture = std::max(1, natural.height() - pictureTop);
  const int naturalWidth = std::max(1, natural.width());
  QSize best(narrowest, lowest);
  long bestPicture = -1;
  // Fewer lanes give taller popups, more lanes wider ones: the one that
  // leaves the largest picture.
  for (int lanes = 1; lanes <= kPlacesInView; ++lanes) {
    const int rows = (kPlacesInView + lanes - 1) / lanes;
    const int width = std::min(natural.width(), area.width() / lanes - frameExtra.width());
    const int room = area.height() - (rows - 1) * step - frameExtra.height();
    if (width < narrowest || room < lowest) continue;
    const int height =
        std::min({natural.height(), room,
                  std::max(lowest, pictureTop + width * naturalPicture / naturalWidth)});
    const int shaped = naturalWidth * (height - pictureTop) / naturalPicture;
    const QSize client(std::clamp(shaped, narrowest, width), height);
    const long picture = long(client.width()) * (client.height() - pictureTop);
    if (picture > bestPicture) {
      best = client;
      bestPicture = picture;
    }
  }
  return best;
}

Cascade cascade(const QRect& area, const QSize& frame, int step) {
  Cascade c;
  c.frame = frame;
  step = std::max(1, step);
  c.lanes = std::max(1, area.width() / std::max(1, frame.width()));
  c.rows = std::max(0, area.height() - frame.height()) / step + 1;
  const int laneWidth = area.width() / c.lanes;
  // The cascade runs right only as far as its lane leaves room: a popup
  // reaching into the next lane would cover a title bar there.
  const int right =
      c.rows > 1 ? std::min(step, std::max(0, laneWidth - frame.width()) / (c.rows - 1)) : 0;
  // The rightmost lane first: over the camera grid, where the main window
  // shows the cameras, before what lies left of it.
  for (int lane = 0; lane < c.lanes; ++lane) {
    const int x = (c.lanes - 1 - lane) * laneWidth;
    for (int row = 0; row < c.rows; ++row) {
      c.places.push_back(area.topLeft() + QPoint(x + row * right, row * step));
      c.rowOf.push_back(row);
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
