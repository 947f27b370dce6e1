#include "camera/RoiStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using roistats::ComputeRoi;
using roistats::RoiResult;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(TenthsEncoding, TruncatesTowardZeroAndMarksNegativesAndNoNumber) {
  const struct {
    float degrees;
    int16_t tenths;
  } cases[] = {
      {-0.05f, 0},
      {-5.5f, 9055},
      {25.37f, 253},
      {36.6f, 366},
      {-12.3f, 9123},
      {kNaN, 9100},
      {0.0f, 0},
      {3276.7f, 32767},
      {4000.0f, static_cast<int16_t>(-25536)},  // low 16 bits of 40000
      {-100.0f, 10000},
      {std::numeric_limits<float>::infinity(), 9100},
      {-std::numeric_limits<float>::infinity(), 9100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(roistats::TenthsOf(c.degrees), c.tenths);
  }
}

TEST(TenthsEncoding, WholeFrameMatchesOneByOne) {
  // Every case above, a sweep across signs and the 16-bit wrap, and an odd
  // length so that the last values take the one-by-one path.
  std::vector<float> frame{-0.05f,  -5.5f,    25.37f,
                           36.6f,   -12.3f,   kNaN,
                           4000.0f, -4000.0f, std::numeric_limits<float>::infinity(),
                           1e12f,   -1e12f,   -0.0f};
  for (float t = -5000.0f; t < 5000.0f; t += 0.37f) frame.push_back(t);
  frame.push_back(kNaN);
  std::vector<int16_t> out(frame.size(), 1234);
  roistats::EncodeTenths(frame.data(), frame.size(), out.data());
  for (size_t i = 0; i < frame.size(); ++i)
    ASSERT_EQ(out[i], roistats::TenthsOf(frame[i])) << i << ": " << frame[i];
}

// A 6 x 4 map whose pixel (x, y) reads y * 10 + x, unless a case changes it.
struct StatsCase {
  const char* name;
  RoiSetting roi;
  std::vector<int> maskedPixels;  // indices y * 6 + x
  std::vector<std::pair<int, float>> values;
  bool counted;
  float maximum, minimum, average;
  PixelPos maxPos, minPos;
};

RoiSetting rect(int sx, int sy, int ex, int ey) {
  RoiSetting r;
  r.SX = sx;
  r.SY = sy;
  r.EX = ex;
  r.EY = ey;
  r.ENABLE = 1;
  return r;
}

TEST(RoiStatistics, ExtremesAverageMasksAndPointsOverAMap) {
  constexpr int w = 6, h = 4;
  const PixelPos before{77, 88};  // positions a result without pixels keeps
  const StatsCase cases[] = {
      {"whole frame", rect(0, 0, 6, 4), {}, {}, true, 35, 0, 17.5f, {5, 3}, {0, 0}},
      {"end exclusive", rect(1, 1, 3, 3), {}, {}, true, 22, 11, 16.5f, {2, 2}, {1, 1}},
      {"masked maximum left out",
       rect(1, 1, 3, 3),
       {14},
       {},
       true,
       21,
       11,
       44.0f / 3,
       {1, 2},
       {1, 1}},
      {"ties keep the first in row order",
       rect(0, 0, 3, 2),
       {},
       {{1, 50}, {6, 50}, {7, -5}},
       true,
       50,
       -5,
       (0 + 50 + 2 + 50 - 5 + 12) / 6.0f,
       {1, 0},
       {1, 1}},
      {"point on a masked pixel", rect(4, 2, 4, 2), {16}, {}, true, 24, 24, 24, {4, 2}, {4, 2}},
      {"1 x 1 reports its pixel", rect(4, 2, 5, 3), {}, {}, true, 24, 24, 24, {4, 2}, {4, 2}},
      {"1 x 1 masked counts nothing",
       rect(4, 2, 5, 3),
       {16},
       {},
       false,
       -100,
       -100,
       -100,
       before,
       before},
      {"all masked", rect(0, 0, 2, 1), {0, 1}, {}, false, -100, -100, -100, before, before},
      {"end equals start in one axis",
       rect(2, 1, 2, 3),
       {},
       {},
       false,
       -100,
       -100,
       -100,
       before,
       before},
      {"corners out of order", rect(4, 3, 1, 1), {}, {}, false, -100, -100, -100, before, before},
      {"corners beyond the frame are clamped",
       rect(-7, -2, 60, 40),
       {},
       {},
       true,
       35,
       0,
       17.5f,
       {5, 3},
       {0, 0}},
      {"point outside the frame",
       rect(6, 1, 6, 1),
       {},
       {},
       false,
       -100,
       -100,
       -100,
       before,
       before},
      {"the unset corners of a new link",
       rect(-1, -1, -1, -1),
       {},
       {},
       false,
       -100,
       -100,
       -100,
       before,
       before},
      {"no number is left out", rect(0, 0, 2, 1), {}, {{0, kNaN}}, true, 1, 1, 1, {1, 0}, {1, 0}},
      {"only no numbers",
       rect(0, 0, 2, 1),
       {},
       {{0, kNaN}, {1, kNaN}},
       false,
       -100,
       -100,
       -100,
       before,
       before},
  };
  for (const StatsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> map(w * h);
    for (int i = 0; i < w * h; ++i) map[i] = static_cast<float>((i / w) * 10 + i % w);
    for (const auto& [at, v] : c.values) map[at] = v;
    std::vector<uint8_t> mask(w * h, 0);
    for (int at : c.maskedPixels) mask[at] = 1;
    RoiResult r;
    r.maxPos = r.minPos = before;
    EXPECT_EQ(ComputeRoi(map.data(), w, h, mask.data(), c.roi, r), c.counted);
    EXPECT_FLOAT_EQ(r.maximum, c.maximum);
    EXPECT_FLOAT_EQ(r.minimum, c.minimum);
    EXPECT_FLOAT_EQ(r.average, c.average);
    EXPECT_FALSE(std::isnan(r.average));
    EXPECT_EQ(r.maxPos.x, c.maxPos.x);
    EXPECT_EQ(r.maxPos.y, c.maxPos.y);
    EXPECT_EQ(r.minPos.x, c.minPos.x);
    EXPECT_EQ(r.minPos.y, c.minPos.y);
  }
}

TEST(RoiStatistics, AverageIsADoubleSumRoundedOnce) {
  // A float running sum would drift here; the double sum does not.
  std::vector<float> map(384 * 288, 0.1f);
  map[0] = 1000.0f;
  std::vector<uint8_t> mask(map.size(), 0);
  RoiResult r;
  ASSERT_TRUE(ComputeRoi(map.data(), 384, 288, mask.data(), rect(0, 0, 384, 288), r));
  double sum = 0;
  for (float v : map) sum += v;
  EXPECT_EQ(r.average, static_cast<float>(sum / static_cast<double>(map.size())));
}

// The pixel-by-pixel scan, as plainly as it can be written.
bool referenceRoi(const std::vector<float>& map, int w, const std::vector<uint8_t>& mask,
                  const RoiSetting& roi, RoiResult& r) {
  float maximum = -1000.0f, minimum = 1000.0f;
  long count = 0;
  double sum = 0;
  for (int y = roi.SY; y < roi.EY; ++y)
    for (int x = roi.SX; x < roi.EX; ++x) {
      const float v = map[y * w + x];
      if (mask[y * w + x] != 0 || std::isnan(v)) continue;
      if (v > maximum) {
        maximum = v;
        r.maxPos = {x, y};
      }
      if (v < minimum) {
        minimum = v;
        r.minPos = {x, y};
      }
      ++count;
      sum += v;
    }
  if (count == 0) return false;
  r.maximum = maximum;
  r.minimum = minimum;
  r.average = static_cast<float>(sum / count);
  return true;
}

TEST(RoiStatistics, FastScanMatchesThePixelByPixelScan) {
  // Coarse values so that ties are everywhere, masks cutting rows into
  // runs of every length, and a few pixels without a number.
  constexpr int w = 384, h = 288;
  std::vector<float> map(w * h);
  std::vector<uint8_t> mask(w * h, 0);
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (float& v : map) v = static_cast<float>(static_cast<int>(next() >> 24) % 40) * 0.5f;
  for (int i = 0; i < 40; ++i) map[next() % map.size()] = kNaN;
  for (int m = 0; m < 30; ++m) {
    const int x = static_cast<int>(next() % w), y = static_cast<int>(next() % h);
    const int mw = 1 + static_cast<int>(next() % 13), mh = 1 + static_cast<int>(next() % 9);
    for (int yy = y; yy < std::min(h, y + mh); ++yy)
      for (int xx = x; xx < std::min(w, x + mw); ++xx) mask[yy * w + xx] = 1;
  }
  for (int i = 0; i < 300; ++i) {
    const int sx = static_cast<int>(next() % w), sy = static_cast<int>(next() % h);
    const RoiSetting roi = rect(sx, sy, sx + 1 + static_cast<int>(next() % (w - sx)),
                                sy + 1 + static_cast<int>(next() % (h - sy)));
    RoiResult fast, plain;
    fast.maxPos = fast.minPos = plain.maxPos = plain.minPos = PixelPos{-9, -9};
    const bool counted = ComputeRoi(map.data(), w, h, mask.data(), roi, fast);
    ASSERT_EQ(counted, referenceRoi(map, w, mask, roi, plain)) << i;
    if (!counted) continue;
    ASSERT_EQ(fast.maximum, plain.maximum) << i;
    ASSERT_EQ(fast.minimum, plain.minimum) << i;
    ASSERT_EQ(fast.average, plain.average) << i;
    ASSERT_EQ(fast.maxPos.x, plain.maxPos.x) << i;
    ASSERT_EQ(fast.maxPos.y, plain.maxPos.y) << i;
    ASSERT_EQ(fast.minPos.x, plain.minPos.x) << i;
    ASSERT_EQ(fast.minPos.y, plain.minPos.y) << i;
  }
}

TEST(MaskImage, EnabledMasksCoverTheirEdgesAndNothingFarAway) {
  cv::Mat mask(20, 30, CV_8UC1, cv::Scalar(9));
  MaskRect masks[kMaskSlots] = {};
  int enables[kMaskSlots] = {};
  masks[0] = {4, 5, 8, 9};
  enables[0] = 1;
  masks[1] = {20, 2, 25, 6};                            // not in force
  masks[2] = {-100000000, 15, 2000000000, 2000000000};  // far beyond the frame
  enables[2] = 1;
  roistats::BuildMaskImage(mask, masks, enables);
  for (int y = 5; y <= 9; ++y)
    for (int x = 4; x <= 8; ++x) EXPECT_NE(mask.at<uint8_t>(y, x), 0) << x << "," << y;
  EXPECT_EQ(mask.at<uint8_t>(7, 6), 255);
  EXPECT_EQ(mask.at<uint8_t>(4, 22), 0);    // disabled mask
  EXPECT_EQ(mask.at<uint8_t>(0, 0), 0);     // cleared first
  EXPECT_EQ(mask.at<uint8_t>(12, 15), 0);   // away from every mask
  EXPECT_EQ(mask.at<uint8_t>(19, 0), 255);  // the clamped mask still covers its rows
  EXPECT_EQ(mask.at<uint8_t>(19, 29), 255);
}

}  // namespace
