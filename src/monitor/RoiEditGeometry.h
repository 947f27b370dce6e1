#pragma once

// Where the set-up window's picture lies and how its pixels map onto the
// camera's sensor. Window points are client coordinates of the set-up
// window; picture points are measured from the picture's top-left corner.
//
// Every conversion is done in single precision and truncated toward zero,
// the arithmetic the stored ROI corners have always been made with, so that
// a corner drawn on the picture lands on the same sensor pixel as before.
struct RoiEditGeometry {
  static constexpr int kOriginX = 10;  // picture origin in the window
  static constexpr int kOriginY = 10;
  static constexpr int kHandle = 3;  // half the side of a corner handle, sensor pixels

  int sensorW = 1;   // W
  int sensorH = 1;   // H
  int pictureW = 1;  // w
  int pictureH = 1;  // h

  // Strictly inside: 10 < x < 10 + w and 10 < y < 10 + h.
  bool inside(int x, int y) const;

  // Window point to sensor pixel: trunc(W * (x - 10) / w + 0.5); inside the
  // picture the result lies within 0..W (and 0..H).
  int sensorX(int x) const;
  int sensorY(int y) const;

  // Sensor pixel to picture pixel: trunc(sx * w / W).
  int pictureX(int sx) const;
  int pictureY(int sy) const;

  // Does picture point (px, py) lie strictly inside the handle of the sensor
  // corner (cx, cy), the square (cx - 3, cy - 3)..(cx + 3, cy + 3) converted
  // to the picture corner by corner?
  bool onHandle(int cx, int cy, int px, int py) const;

  // Does the picture rectangle of the sensor corners (sx, sy)..(ex, ey)
  // strictly contain picture point (px, py)?
  bool inItem(int sx, int sy, int ex, int ey, int px, int py) const;

  // The first corner (0 = (sx, sy), 1 = (sx, ey), 2 = (ex, ey), 3 = (ex, sy))
  // whose handle holds picture point (px, py); -1 when none does.
  int cornerAt(int sx, int sy, int ex, int ey, int px, int py) const;
};
