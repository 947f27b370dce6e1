#pragma once

#include <algorithm>

// Sensor position to image position, trunc(imageSize * value / sensorSize),
// for drawing corners and markers that files, camera replies and recordings
// supply. The result is held within one image size beyond either edge: what
// lies further out draws the same (nothing), while coordinates near the int
// limits overflow OpenCV's fixed-point line clipping (a division by zero) and
// long thick lines far outside take seconds to draw.
inline int scaleToImage(double imageSize, double value, double sensorSize) {
  if (!(sensorSize > 0.0)) return 0;
  const double limit = std::max(imageSize, 1.0);
  return static_cast<int>(std::clamp(imageSize * value / sensorSize, -limit, 2.0 * limit));
}
