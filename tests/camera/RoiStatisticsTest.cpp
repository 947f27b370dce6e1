/*
 * Checks the per-frame arithmetic behind the ROI results: encoding degrees as 16-bit tenths,
 * finding maximum, minimum and average in a rectangle or point, and painting the mask image that
 * excludes pixels. ComputeRoi is tested first on a small map with hand-worked results, then on
 * random maps against referenceRoi, a plain pixel loop that serves as the rule. Both take the map
 * and the mask as row-ordered arrays of equal size, where a non-zero mask byte leaves a pixel out.
 */
#include "camera/RoiStatistics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using roistats::ComputeRoi;
using roistats::RoiResult;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tenths are cut, not rounded, and a negative becomes 9000 plus its magnitude: -5.5 gives 9000
// + 55 = 9055, while -0.05 has no whole tenth and gives a plain 0. NaN and both infinities share
// 9100. 36.6 guards the precision of the product: the float nearest 36.6 lies just below it, so a
// double product would be cut to 365, while a float product rounds to 366 first.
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
  // The frame encoder works on several pixels at once: the cases three times
  // over, so each lands both in the vector body and in the tail.
  constexpr size_t kCases = std::size(cases);
  // Twelve cases give 37 pixels. The odd length leaves a remainder for any even group size, so the
  // tail code runs whatever the vector width.
  float frame[3 * kCases + 1];
  int16_t out[3 * kCases + 1] = {};
  for (size_t i = 0; i < std::size(frame); ++i) frame[i] = cases[i % kCases].degrees;
  roistats::EncodeTenths(frame, std::size(frame), out);
  for (size_t i = 0; i < std::size(frame); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[i], cases[i % kCases].tenths);
  }
}

// A 6 x 4 map whose pixel (x, y) reads y * 10 + x, unless a case changes it.
struct StatsCase {
  const char* name;
  RoiSetting roi;
  std::vector<int> maskedPixels;  // indices y * 6 + x
  // Map index and the value put there in place of y * 10 + x.
  std::vector<std::pair<int, float>> values;
  // Expected return value. When it is false, the three statistics read -100 and the positions keep
  // what they held before the call.
  bool counted;
  float maximum, minimum, average;
  PixelPos maxPos, minPos;
};

// Start corners are inclusive and end corners exclusive. Equal corners in both axes mean a single
// point, not an empty rectangle.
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
  // For the masked maximum, the rectangle holds 11, 12, 21 and 22; index 14 is 2 * 6 + 2, the
  // pixel (2, 2) with 22, which leaves 44 / 3 as the average and 21 at (1, 2) as the maximum. A
  // point ignores the mask, whereas a 1 x 1 rectangle on the same pixel obeys it and counts
  // nothing. Equal corners in just one axis make an empty rectangle.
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
    // Positions are seeded with values outside the map, so an unwanted write shows up in the cases
    // that count nothing.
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
  // The large first pixel makes the running sum big from the start, so a float sum would lose
  // digits of every 0.1 added to it.
  map[0] = 1000.0f;
  std::vector<uint8_t> mask(map.size(), 0);
  RoiResult r;
  ASSERT_TRUE(ComputeRoi(map.data(), 384, 288, mask.data(), rect(0, 0, 384, 288), r));
  double sum = 0;
  for (float v : map) sum += v;
  // Exact equality holds only if the sum and the division are both done in double and narrowed to
  // float once, at the end.
  EXPECT_EQ(r.average, static_cast<float>(sum / static_cast<double>(map.size())));
}

// The rectangle statistics pixel by pixel, as the rule reads: the reference
// the row-wise extremes must match bit for bit.
bool referenceRoi(const std::vector<float>& map, int width, const std::vector<uint8_t>& mask,
                  int sx, int sy, int ex, int ey, roistats::RoiResult& r) {
  // The start values are part of the rule, not just placeholders: a rectangle holding only -3000
  // never beats -1000, so its maximum stays -1000 and maxPos is left alone, while its minimum and
  // average are -3000.
  float maximum = -1000.0f, minimum = 1000.0f;
  long count = 0;
  double sum = 0.0;
  for (int y = sy; y < ey; ++y) {
    for (int x = sx; x < ex; ++x) {
      const float v = map[static_cast<size_t>(y * width + x)];
      if (mask[static_cast<size_t>(y * width + x)] != 0 || std::isnan(v)) continue;
      // Strict comparisons let the first pixel in row order win a tie. They also treat -0.0 and
      // 0.0 as equal, so whichever zero comes first is the one reported.
      if (v > maximum) {
        maximum = v;
        r.maxPos = PixelPos{x, y};
      }
      if (v < minimum) {
        minimum = v;
        r.minPos = PixelPos{x, y};
      }
      ++count;
      sum += v;
    }
  }
  // The extremes are not written when nothing counted, so the caller may compare them only after a
  // true result.
  if (count == 0) return false;
  r.maximum = maximum;
  r.minimum = minimum;
  r.average = static_cast<float>(sum / static_cast<double>(count));
  return true;
}

// Random maps full of what makes extremes tricky: ties, both zeros, values
// beyond the start extremes, infinities, no-numbers and masked pixels, over
// rectangles of every odd width, so rows end inside and outside a vector.
TEST(RoiStatistics, RowWiseExtremesMatchThePixelByPixelRule) {
  constexpr int w = 23, h = 9;
  const float palette[] = {25.0f,
                           25.0f,
                           -0.0f,
                           0.0f,
                           3000.0f,
                           -3000.0f,
                           1e-30f,
                           -1e-30f,
                           7.5f,
                           -7.5f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           kNaN,
                           25.0f};
  // Extremes of zero, where only the first pixel tells which zero it is.
  const float notAbove[] = {-0.0f, 0.0f, -7.5f, -1e-30f, kNaN};
  // Here zero is the smallest value, as it is the largest in the list above.
  const float notBelow[] = {0.0f, -0.0f, 7.5f, 1e-30f, kNaN};
  // The fixed seed repeats the same trials on each run, so the trial number in a failure message
  // is enough to find the map again.
  std::mt19937 random(12345);
  // The 0 to 4 range indexes both five-element lists above and has to follow their length.
  std::uniform_int_distribution<size_t> pick(0, std::size(palette) - 1), pickSmall(0, 4);
  std::uniform_int_distribution<int> coin(0, 5);
  std::uniform_int_distribution<int> col(0, w), rowPick(0, h);
  for (int trial = 0; trial < 600; ++trial) {
    std::vector<float> map(w * h);
    std::vector<uint8_t> mask(w * h);
    for (size_t i = 0; i < map.size(); ++i) {
      // Trials rotate through the three value lists: the mixed palette, zero as maximum, zero as
      // minimum.
      map[i] = trial % 3 == 0   ? palette[pick(random)]
               : trial % 3 == 1 ? notAbove[pickSmall(random)]
                                : notBelow[pickSmall(random)];
      // About one pixel in six is masked.
      mask[i] = coin(random) == 0 ? 255 : 0;
    }
    // Columns and rows are drawn up to and including the frame size, and start may exceed end, so
    // some trials have no pixels and test the false result.
    const int sx = col(random), ex = col(random), sy = rowPick(random), ey = rowPick(random);
    roistats::RoiResult want, got;
    // Both results start with the same positions, because a counted rectangle may still leave one
    // unwritten when no pixel beats the start extreme.
    want.maxPos = got.maxPos = PixelPos{77, 88};
    want.minPos = got.minPos = PixelPos{66, 99};
    const bool wantCounted = referenceRoi(map, w, mask, sx, sy, ex, ey, want);
    const bool gotCounted =
        roistats::ComputeRoi(map.data(), w, h, mask.data(), rect(sx, sy, ex, ey), got);
    SCOPED_TRACE(::testing::Message()
                 << "trial " << trial << " rect " << sx << "," << sy << "-" << ex << "," << ey);
    ASSERT_EQ(gotCounted, wantCounted);
    if (!wantCounted) continue;
    // Comparing bits tells -0.0 from 0.0, which a float comparison calls equal, and lets two NaN
    // averages match. Such an average arises when a rectangle holds both infinities, whose sum is
    // not a number.
    EXPECT_EQ(std::bit_cast<uint32_t>(got.maximum), std::bit_cast<uint32_t>(want.maximum));
    EXPECT_EQ(std::bit_cast<uint32_t>(got.minimum), std::bit_cast<uint32_t>(want.minimum));
    EXPECT_EQ(std::bit_cast<uint32_t>(got.average), std::bit_cast<uint32_t>(want.average));
    EXPECT_EQ(got.maxPos.x, want.maxPos.x);
    EXPECT_EQ(got.maxPos.y, want.maxPos.y);
    EXPECT_EQ(got.minPos.x, want.minPos.x);
    EXPECT_EQ(got.minPos.y, want.minPos.y);
  }
}

TEST(MaskImage, EnabledMasksCoverTheirEdgesAndNothingFarAway) {
  // Filled with 9 so that a pixel left over from the previous image would be noticed.
  cv::Mat mask(20, 30, CV_8UC1, cv::Scalar(9));
  MaskRect masks[kMaskSlots] = {};
  int enables[kMaskSlots] = {};
  masks[0] = {4, 5, 8, 9};
  enables[0] = 1;
  masks[1] = {20, 2, 25, 6};                            // not in force
  masks[2] = {-100000000, 15, 2000000000, 2000000000};  // far beyond the frame
  enables[2] = 1;
  roistats::BuildMaskImage(mask, masks, enables);
  // Right and bottom edges belong to the mask, unlike the exclusive end corners of a ROI, so both
  // loops include 8 and 9. Pixels directly beside an edge are not asserted; the zero checks below
  // look well away from the enabled masks.
  for (int y = 5; y <= 9; ++y)
    for (int x = 4; x <= 8; ++x) EXPECT_NE(mask.at<uint8_t>(y, x), 0) << x << "," << y;
  EXPECT_EQ(mask.at<uint8_t>(7, 6), 255);
  EXPECT_EQ(mask.at<uint8_t>(4, 22), 0);    // disabled mask
  EXPECT_EQ(mask.at<uint8_t>(0, 0), 0);     // cleared first
  EXPECT_EQ(mask.at<uint8_t>(12, 15), 0);   // away from every mask
  // Clamped to the 30 x 20 image, the huge mask covers rows 15 to 19 over the full width, so both
  // ends of the last row are set.
  EXPECT_EQ(mask.at<uint8_t>(19, 0), 255);  // the clamped mask still covers its rows
  EXPECT_EQ(mask.at<uint8_t>(19, 29), 255);
}

}  // namespace
