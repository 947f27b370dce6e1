#include "camera/RoiStatistics.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace roistats {
namespace {

constexpr int16_t kNotANumber = 9100;
constexpr int kNegativeBase = 9000;
// Far beyond any sensor; keeps the integer conversion defined.
constexpr float kTenthsLimit = 1.0e9f;

// A mask far outside the frame draws the same; clamping keeps OpenCV's fixed
// point polygon arithmetic away from overflow.
int clampEdge(int v, int size) { return std::clamp(v, -2, size + 1); }

}  // namespace

int16_t TenthsOf(float degrees) {
  // Ten times in single precision, as the recordings have always been made
  // (36.6 gives 366).
  const float scaled = degrees * 10.0f;
  if (!(std::fabs(scaled) < kTenthsLimit)) return kNotANumber;
  int v = static_cast<int>(scaled);
  if (v < 0) v = kNegativeBase - v;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned>(v) & 0xFFFFu));
}

void EncodeTenths(const float* degrees, std::size_t count, int16_t* tenths) {
  // TenthsOf without branches, so that the loop over a whole frame runs on
  // vectors; every step is the same conversion, so every value is the same.
  for (std::size_t i = 0; i < count; ++i) {
    const float scaled = degrees[i] * 10.0f;
    const bool number = std::fabs(scaled) < kTenthsLimit;  // false for no number
    const int v = static_cast<int>(number ? scaled : 0.0f);
    const int encoded = v < 0 ? kNegativeBase - v : v;
    tenths[i] = number ? static_cast<int16_t>(static_cast<uint16_t>(
                             static_cast<unsigned>(encoded) & 0xFFFFu))
                       : kNotANumber;
  }
}

void BuildMaskImage(cv::Mat& mask, const MaskRect (&masks)[kMaskSlots],
                    const int (&enables)[kMaskSlots]) {
  mask.setTo(cv::Scalar(0));
  for (int m = 0; m < kMaskSlots; ++m) {
    if (enables[m] == 0) continue;
    const MaskRect& r = masks[m];
    const int left = clampEdge(r.left, mask.cols), right = clampEdge(r.right, mask.cols);
    const int top = clampEdge(r.top, mask.rows), bottom = clampEdge(r.bottom, mask.rows);
    const cv::Point corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    cv::fillConvexPoly(mask, corners, 4, cv::Scalar(255), cv::LINE_AA);
  }
}

bool ComputeRoi(const float* map, int width, int height, const uint8_t* mask, const RoiSetting& roi,
                RoiResult& result) {
  result.maximum = result.minimum = result.average = kNoResult;
  if (roi.isPoint()) {
    if (roi.SX < 0 || roi.SX >= width || roi.SY < 0 || roi.SY >= height) return false;
    const float v = map[static_cast<std::size_t>(roi.SY) * width + roi.SX];
    if (std::isnan(v)) return false;
    result.maximum = result.minimum = result.average = v;
    result.maxPos = result.minPos = PixelPos{roi.SX, roi.SY};
    return true;
  }
  // Whatever wrote the corners (file, editor, camera reply), nothing is read
  // outside the frame.
  const int sx = std::clamp(roi.SX, 0, width), ex = std::clamp(roi.EX, 0, width);
  const int sy = std::clamp(roi.SY, 0, height), ey = std::clamp(roi.EY, 0, height);
  float maximum = -1000.0f;
  float minimum = 1000.0f;
  PixelPos maxPos = result.maxPos, minPos = result.minPos;
  long count = 0;
  double sum = 0.0;
  for (int y = sy; y < ey; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * width;
    const float* values = map + row;
    const uint8_t* masked = mask + row;
    for (int x = sx; x < ex; ++x) {
      const float v = values[x];
      // A pixel without a number is left out like a masked one, so that it
      // cannot turn the average into no number either.
      if (masked[x] != 0 || std::isnan(v)) continue;
      if (v > maximum) {
        maximum = v;
        maxPos = PixelPos{x, y};
      }
      if (v < minimum) {
        minimum = v;
        minPos = PixelPos{x, y};
      }
      ++count;
      sum += v;
    }
  }
  if (count == 0) return false;
  result.maximum = maximum;
  result.minimum = minimum;
  result.average = static_cast<float>(sum / static_cast<double>(count));
  result.maxPos = maxPos;
  result.minPos = minPos;
  return true;
}

}  // namespace roistats
