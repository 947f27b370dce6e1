#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <opencv2/core/mat.hpp>

#include "camera/MaskRect.h"
#include "camera/RoiSetting.h"

// Sensor pixel of an ROI extreme.
struct PixelPos {
  int32_t x = 0;
  int32_t y = 0;
};

// The per-frame arithmetic of a camera unit's pass, on plain arrays so that it
// can be tested and measured apart from the unit.
namespace roistats {

// What an ROI shows before its first frame and when it counted no pixel.
constexpr float kNoResult = -100.0f;

// A temperature as the database takes it: numbers only, so one that is not
// (NaN, an infinity) goes as no result.
inline float DatabaseValue(float degrees) { return std::isfinite(degrees) ? degrees : kNoResult; }

// Recording encoding of a temperature: tenths truncated toward zero; a
// negative value v is stored as 9000 - v; a value that is not a number (or
// is beyond any temperature) as 9100; the low 16 bits of the result.
int16_t TenthsOf(float degrees);
// The tenths encoding of `count` temperatures.
void EncodeTenths(const float* degrees, std::size_t count, int16_t* tenths);

// Mask image: all 0, then every enabled mask filled with 255 as an
// anti-aliased convex polygon (edges included; pixels the smoothing touches
// are non-zero too and count as masked). `mask` must already have the frame
// size (8-bit, one channel).
void BuildMaskImage(cv::Mat& mask, const MaskRect (&masks)[kMaskSlots],
                    const int (&enables)[kMaskSlots]);

struct RoiResult {
  float maximum = kNoResult;
  float minimum = kNoResult;
  float average = kNoResult;
  PixelPos maxPos;
  PixelPos minPos;
};

// Statistics of one ROI over a row-major width x height temperature map.
// Rectangle: columns SX..EX-1 and rows SY..EY-1, clamped to the frame, pixels
// whose mask is non-zero or whose temperature is not a number left out; of
// equal extremes the first in row-major order keeps the position; the
// average is a double sum rounded to float. Point ROI (SX == EX, SY == EY):
// that pixel, mask ignored. Returns false when nothing was counted (empty,
// reversed, fully masked, a point outside the frame): the temperatures are
// then kNoResult and the positions are left as they were.
bool ComputeRoi(const float* map, int width, int height, const uint8_t* mask, const RoiSetting& roi,
                RoiResult& result);

}  // namespace roistats
