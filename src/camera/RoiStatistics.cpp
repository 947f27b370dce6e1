#include "camera/RoiStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <opencv2/imgproc.hpp>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
namespace {

// TenthsOf for four values: the same single-precision product, truncation
// and selects, with the result as 32-bit lanes.
__m128i tenthsOf4(const float* degrees) {
  const __m128 scaled = _mm_mul_ps(_mm_loadu_ps(degrees), _mm_set1_ps(10.0f));
  const __m128 magnitude = _mm_and_ps(scaled, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
  const __m128i ok = _mm_castps_si128(_mm_cmplt_ps(magnitude, _mm_set1_ps(kTenthsLimit)));
  const __m128i v = _mm_cvttps_epi32(scaled);
  const __m128i negative = _mm_cmplt_epi32(v, _mm_setzero_si128());
  const __m128i stored =
      _mm_or_si128(_mm_and_si128(negative, _mm_sub_epi32(_mm_set1_epi32(kNegativeBase), v)),
                   _mm_andnot_si128(negative, v));
  const __m128i result =
      _mm_or_si128(_mm_and_si128(ok, stored), _mm_andnot_si128(ok, _mm_set1_epi32(kNotANumber)));
  // Low 16 bits, sign-extended, so that the saturating pack keeps them as they are.
  return _mm_srai_epi32(_mm_slli_epi32(result, 16), 16);
}

}  // namespace
#endif

void EncodeTenths(const float* degrees, std::size_t count, int16_t* tenths) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i packed = _mm_packs_epi32(tenthsOf4(degrees + i), tenthsOf4(degrees + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tenths + i), packed);
  }
#endif
  for (; i < count; ++i) tenths[i] = TenthsOf(degrees[i]);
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

namespace {

// Running state of one ROI's scan, in row-major order.
struct Scan {
  float maximum = -1000.0f;
  float minimum = 1000.0f;
  PixelPos maxPos, minPos;
  long count = 0;
  double sum = 0.0;
};

// One row segment pixel by pixel: pixels without a number are left out;
// strict comparisons keep the first of equal extremes.
void scanRowScalar(const float* values, int sx, int ex, int y, Scan& s) {
  for (int x = sx; x < ex; ++x) {
    const float v = values[x];
    if (std::isnan(v)) continue;
    if (v > s.maximum) {
      s.maximum = v;
      s.maxPos = PixelPos{x, y};
    }
    if (v < s.minimum) {
      s.minimum = v;
      s.minPos = PixelPos{x, y};
    }
    ++s.count;
    s.sum += v;
  }
}

// End of the run of unmasked pixels from x, eight mask bytes at a time.
int unmaskedRunEnd(const uint8_t* masked, int x, int ex) {
  for (uint64_t word = 0; x + 8 <= ex; x += 8) {
    std::memcpy(&word, masked + x, sizeof word);
    if (word != 0) break;
  }
  while (x < ex && masked[x] == 0) ++x;
  return x;
}

// The sum of a row segment in pixel order (so that the average keeps the same
// digits) and its extremes. The extremes ride along four at a time; NaN lanes
// never win them (MAXPS/MINPS return the second operand then).
double rowSumAndExtremes(const float* values, int sx, int ex, double sum, float& rowMax,
                         float& rowMin) {
  int x = sx;
#if defined(__SSE2__)
  __m128 hi = _mm_set1_ps(-std::numeric_limits<float>::infinity());
  __m128 lo = _mm_set1_ps(std::numeric_limits<float>::infinity());
  for (; x + 4 <= ex; x += 4) {
    const __m128 v = _mm_loadu_ps(values + x);
    hi = _mm_max_ps(v, hi);
    lo = _mm_min_ps(v, lo);
    sum += values[x];
    sum += values[x + 1];
    sum += values[x + 2];
    sum += values[x + 3];
  }
  alignas(16) float h[4], l[4];
  _mm_store_ps(h, hi);
  _mm_store_ps(l, lo);
  rowMax = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
  rowMin = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
#else
  rowMax = -std::numeric_limits<float>::infinity();
  rowMin = std::numeric_limits<float>::infinity();
#endif
  for (; x < ex; ++x) {
    if (values[x] > rowMax) rowMax = values[x];
    if (values[x] < rowMin) rowMin = values[x];
    sum += values[x];
  }
  return sum;
}

// A row segment without masked pixels: the extremes are found per row and
// their first position looked up only when the row beats the ROI so far,
// which is the pixel-by-pixel result (a later equal value never takes over).
void scanRowUnmasked(const float* values, int sx, int ex, int y, Scan& s) {
  float rowMax, rowMin;
  const double sum = rowSumAndExtremes(values, sx, ex, s.sum, rowMax, rowMin);
  if (std::isnan(sum)) {  // a pixel without a number: leave it out one by one
    scanRowScalar(values, sx, ex, y, s);
    return;
  }
  s.sum = sum;
  s.count += ex - sx;
  if (rowMax > s.maximum) {
    int x = sx;
    while (!(values[x] == rowMax)) ++x;
    s.maximum = values[x];
    s.maxPos = PixelPos{x, y};
  }
  if (rowMin < s.minimum) {
    int x = sx;
    while (!(values[x] == rowMin)) ++x;
    s.minimum = values[x];
    s.minPos = PixelPos{x, y};
  }
}

}  // namespace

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
  Scan s;
  s.maxPos = result.maxPos;
  s.minPos = result.minPos;
  for (int y = sy; y < ey && sx < ex; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * width;
    const uint8_t* masked = mask + row;
    // Runs of unmasked pixels in row order; the masked pixels between are skipped.
    for (int x = sx; x < ex;) {
      const int end = unmaskedRunEnd(masked, x, ex);
      if (end > x) scanRowUnmasked(map + row, x, end, y, s);
      for (x = end; x < ex && masked[x] != 0;) ++x;
    }
  }
  if (s.count == 0) return false;
  result.maximum = s.maximum;
  result.minimum = s.minimum;
  result.average = static_cast<float>(s.sum / static_cast<double>(s.count));
  result.maxPos = s.maxPos;
  result.minPos = s.minPos;
  return true;
}

}  // namespace roistats
