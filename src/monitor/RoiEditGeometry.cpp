/*
 * Converts between window points, picture points and sensor pixels, and tests which item or corner
 * a picture point hits. The tests compare in picture pixels, so sensor corners are converted
 * first.
 */
#include "monitor/RoiEditGeometry.h"

namespace {

int toSensor(int offset, int sensor, int picture) {
  // The 0.5 makes the cut round to nearest for offsets from 0 up: sensor 160, picture 640, offset
  // 10 gives 2.5 + 0.5 = 3.
  return static_cast<int>(static_cast<float>(sensor * offset) / static_cast<float>(picture) + 0.5f);
}

int toPicture(int s, int picture, int sensor) {
  // Nothing is added here, so a round trip can shift a point: sensor 3 returns as 12, not 10.
  return static_cast<int>(static_cast<float>(s) * static_cast<float>(picture) /
                          static_cast<float>(sensor));
}

}  // namespace

bool RoiEditGeometry::inside(int x, int y) const {
  return x > kOriginX && x < kOriginX + pictureW && y > kOriginY && y < kOriginY + pictureH;
}

int RoiEditGeometry::sensorX(int x) const { return toSensor(x - kOriginX, sensorW, pictureW); }
int RoiEditGeometry::sensorY(int y) const { return toSensor(y - kOriginY, sensorH, pictureH); }
int RoiEditGeometry::pictureX(int sx) const { return toPicture(sx, pictureW, sensorW); }
int RoiEditGeometry::pictureY(int sy) const { return toPicture(sy, pictureH, sensorH); }

bool RoiEditGeometry::onHandle(int cx, int cy, int px, int py) const {
  return px > pictureX(cx - kHandle) && px < pictureX(cx + kHandle) &&
         py > pictureY(cy - kHandle) && py < pictureY(cy + kHandle);
}

bool RoiEditGeometry::inItem(int sx, int sy, int ex, int ey, int px, int py) const {
  // Reversed or equal corners contain no point.
  return px > pictureX(sx) && px < pictureX(ex) && py > pictureY(sy) && py < pictureY(ey);
}

int RoiEditGeometry::cornerAt(int sx, int sy, int ex, int ey, int px, int py) const {
  const int cx[4] = {sx, sx, ex, ex};
  const int cy[4] = {sy, ey, ey, sy};
  // Where handles overlap on a small item, the lowest corner number wins.
  for (int c = 0; c < 4; ++c)
    if (onHandle(cx[c], cy[c], px, py)) return c;
  return -1;
}
