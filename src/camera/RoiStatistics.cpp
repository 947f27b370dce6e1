#include "camera/RoiStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

struct RowExtremes {
  float maximum;
  float minimum;
};

// Largest and smallest counted value (not masked, a number) of `n` pixels;
// -infinity and +infinity when none counts. The sign of a zero may be either.
RowExtremes rowExtremes(const float* values, const uint8_t* masked, int n) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  int x = 0;
  float hi = -kInf, lo = kInf;
#if defined(__SSE2__)
  __m128 vhi = _mm_set1_ps(-kInf), vlo = _mm_set1_ps(kInf);
  for (; x + 4 <= n; x += 4) {
    const __m128 v = _mm_loadu_ps(values + x);
    int32_t maskBytes;
    std::memcpy(&maskBytes, masked + x, sizeof maskBytes);
    // All-ones where the mask byte is 0, then where the value is a number.
    const __m128i clear = _mm_cmpeq_epi32(
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(maskBytes), _mm_setzero_si128()),
                           _mm_setzero_si128()),
        _mm_setzero_si128());
    const __m128 counted = _mm_and_ps(_mm_castsi128_ps(clear), _mm_cmpeq_ps(v, v));
    vhi = _mm_max_ps(vhi,
                     _mm_or_ps(_mm_and_ps(counted, v), _mm_andnot_ps(counted, _mm_set1_ps(-kInf))));
    vlo = _mm_min_ps(vlo,
                     _mm_or_ps(_mm_and_ps(counted, v), _mm_andnot_ps(counted, _mm_set1_ps(kInf))));
  }
  alignas(16) float his[4], los[4];
  _mm_store_ps(his, vhi);
  _mm_store_ps(los, vlo);
  for (int k = 0; k < 4; ++k) {
    hi = std::max(hi, his[k]);
    lo = std::min(lo, los[k]);
  }
#endif
  for (; x < n; ++x) {
    const float v = values[x];
    if (masked[x] != 0 || std::isnan(v)) continue;
    hi = std::max(hi, v);
    lo = std::min(lo, v);
  }
  return {hi, lo};
}

// Index of the first counted pixel equal to `value`, which one of them is.
int firstEqual(const float* values, const uint8_t* masked, int n, float value) {
  int x = 0;
  while (x < n && (masked[x] != 0 || !(values[x] == value))) ++x;
  return x;
}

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
    tenths[i] =
        number
            ? static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned>(encoded) & 0xFFFFu))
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
    // The sum goes pixel by pixel in row order, so that the average comes out
    // the same to the last bit. A pixel without a number is left out like a
    // masked one, so that it cannot turn the average into no number either.
    for (int x = sx; x < ex; ++x) {
      const float v = values[x];
      if (masked[x] != 0 || std::isnan(v)) continue;
      ++count;
      sum += v;
    }
    // The extremes a row at a time on vectors. Pixel by pixel, the position
    // moves only to a pixel that beats the extreme so far, so it lands on the
    // first pixel of the row that equals the row's extreme, and only when
    // that beats the extreme of the rows before; its value is that pixel's.
    const RowExtremes e = rowExtremes(values + sx, masked + sx, ex - sx);
    if (e.maximum > maximum) {
      const int x = sx + firstEqual(values + sx, masked + sx, ex - sx, e.maximum);
      maximum = values[x];
      maxPos = PixelPos{x, y};
    }
    if (e.minimum < minimum) {
      const int x = sx + firstEqual(values + sx, masked + sx, ex - sx, e.minimum);
      minimum = values[x];
      minPos = PixelPos{x, y};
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
