#pragma once

#include <algorithm>
#include <cstdint>

// One ROI slot of a camera (20 per camera, held in its link so that a new link
// starts from these defaults). Corners are sensor pixels: SX, SY inclusive,
// EX, EY exclusive for the statistics; SX == EX and SY == EY is a point ROI.
// The editor keeps the ROIs in use in slots 0 .. count - 1.
struct RoiSetting {
  int32_t EX = -1;
  int32_t EY = -1;
  int32_t SX = -1;
  int32_t SY = -1;
  float LV1 = 80.0f;   // warning level, degrees
  float LV2 = 120.0f;  // danger level, degrees
  int32_t MODE = 0;    // 0 maximum, 1 minimum, anything else average
  int32_t ENABLE = 0;  // non-zero: in force
  int32_t spare = 0;   // set by the camera's ROI reply; nothing reads it

  bool isPoint() const { return SX == EX && SY == EY; }
};

constexpr int kRoiSlots = 20;

// Limits for ROI corners that files, camera replies and recordings supply: a
// start corner lies in the frame (0 .. size - 1), an end corner at most one
// past it (0 .. size). Without a frame (size 0) there is nothing to hold to.
inline int32_t clampStartCorner(int32_t v, int size) {
  return size > 0 ? std::clamp(v, 0, size - 1) : v;
}
inline int32_t clampEndCorner(int32_t v, int size) { return size > 0 ? std::clamp(v, 0, size) : v; }
// A corner or mask edge held to the frame and one pixel beyond each side:
// what lay outside the frame stays outside (a point ROI there still reads
// nothing), and every value stays small enough to scale and draw.
inline int32_t holdNearFrame(int32_t v, int size) { return size > 0 ? std::clamp(v, -1, size) : v; }
