/*
 * Checks the colours that ColorizeImage gives to 8-bit values, mostly through one helper that
 * colours a row holding 0 to 255 and returns the result as a table indexed by value. Fixed anchor
 * colours pin single entries, while formulas and rise-and-fall checks cover the values between
 * them. Other tests cover the band limits, palette numbers out of range, row strides and the
 * cv::Mat form. Image bytes are in B, G, R order but the palette tables in R, G, B, so the helper
 * swaps them before anything is compared.
 */
#include "camera/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Lets a failed comparison print the colour as numbers.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Colours the ramp 0..255 and reads every entry back from the B, G, R bytes.
std::vector<Rgb> ramp(int palette, int lo = 0, int hi = 256) {
  // One row of 256 pixels, each holding its own column number, so the pixel at column v shows the
  // palette's entry for v.
  std::uint8_t src[256];
  for (int v = 0; v < 256; ++v) src[v] = static_cast<std::uint8_t>(v);
  std::uint8_t dst[256 * 3];
  ColorizeImage(src, dst, 256, 1, 256, 256 * 3, palette, lo, hi);
  std::vector<Rgb> out(256);
  for (int v = 0; v < 256; ++v) out[v] = {dst[v * 3 + 2], dst[v * 3 + 1], dst[v * 3]};
  return out;
}

Rgb grey(int v) { return {v, v, v}; }

// The numbers are the palette indexes ColorizeImage takes. Indexes 0, 1 and 8 are written as plain
// numbers in the tests that use them.
constexpr int kRainbow = 2, kDeepSea = 3, kForest = 4, kMagenta = 5, kSunset = 6, kRainbow2 = 7;

// One expected entry. The palette index selects the colours through ColorizeImage and table names
// the same palette for PaletteTables, so the two must agree in each row.
struct AnchorRow {
  int palette;
  PaletteTable table;
  int v;
  Rgb colour;
};

// The anchor rows, plus the points the shapes name between them.
const AnchorRow kAnchors[] = {
    {kRainbow, PaletteTable::Rainbow, 0, {81, 8, 173}},
    {kRainbow, PaletteTable::Rainbow, 32, {11, 75, 243}},
    {kRainbow, PaletteTable::Rainbow, 64, {8, 173, 246}},
    {kRainbow, PaletteTable::Rainbow, 96, {75, 243, 179}},
    {kRainbow, PaletteTable::Rainbow, 128, {173, 246, 81}},
    {kRainbow, PaletteTable::Rainbow, 160, {243, 179, 11}},
    {kRainbow, PaletteTable::Rainbow, 192, {246, 81, 8}},
    {kRainbow, PaletteTable::Rainbow, 224, {179, 11, 75}},
    {kRainbow, PaletteTable::Rainbow, 255, {85, 6, 169}},
    {kDeepSea, PaletteTable::DeepSea, 0, {0, 0, 1}},
    {kDeepSea, PaletteTable::DeepSea, 32, {17, 32, 56}},
    {kDeepSea, PaletteTable::DeepSea, 64, {35, 63, 112}},
    {kDeepSea, PaletteTable::DeepSea, 96, {42, 94, 161}},
    {kDeepSea, PaletteTable::DeepSea, 128, {25, 127, 192}},
    {kDeepSea, PaletteTable::DeepSea, 160, {8, 160, 224}},
    {kDeepSea, PaletteTable::DeepSea, 192, {51, 192, 192}},
    {kDeepSea, PaletteTable::DeepSea, 224, {154, 224, 95}},
    {kDeepSea, PaletteTable::DeepSea, 255, {254, 255, 1}},
    {kForest, PaletteTable::Forest, 0, {1, 176, 80}},
    {kForest, PaletteTable::Forest, 32, {60, 189, 80}},
    {kForest, PaletteTable::Forest, 64, {118, 202, 80}},
    {kForest, PaletteTable::Forest, 80, {146, 207, 82}},
    {kForest, PaletteTable::Forest, 96, {145, 197, 119}},
    {kForest, PaletteTable::Forest, 128, {144, 178, 192}},
    {kForest, PaletteTable::Forest, 160, {139, 135, 153}},
    {kForest, PaletteTable::Forest, 192, {134, 78, 45}},
    {kForest, PaletteTable::Forest, 224, {175, 87, 27}},
    {kForest, PaletteTable::Forest, 255, {236, 125, 49}},
    {kSunset, PaletteTable::Sunset, 0, {15, 12, 0}},
    {kSunset, PaletteTable::Sunset, 32, {57, 30, 4}},
    {kSunset, PaletteTable::Sunset, 64, {98, 48, 8}},
    {kSunset, PaletteTable::Sunset, 96, {140, 65, 12}},
    {kSunset, PaletteTable::Sunset, 128, {181, 83, 16}},
    {kSunset, PaletteTable::Sunset, 160, {204, 116, 55}},
    {kSunset, PaletteTable::Sunset, 192, {216, 158, 118}},
    {kSunset, PaletteTable::Sunset, 224, {228, 200, 181}},
    {kSunset, PaletteTable::Sunset, 255, {238, 238, 238}},
    {kRainbow2, PaletteTable::Rainbow2, 0, {17, 0, 53}},
    {kRainbow2, PaletteTable::Rainbow2, 32, {64, 1, 204}},
    {kRainbow2, PaletteTable::Rainbow2, 64, {63, 41, 247}},
    {kRainbow2, PaletteTable::Rainbow2, 96, {49, 182, 246}},
    {kRainbow2, PaletteTable::Rainbow2, 112, {3, 240, 239}},
    {kRainbow2, PaletteTable::Rainbow2, 128, {2, 254, 157}},
    {kRainbow2, PaletteTable::Rainbow2, 160, {150, 253, 3}},
    {kRainbow2, PaletteTable::Rainbow2, 176, {248, 253, 5}},
    {kRainbow2, PaletteTable::Rainbow2, 192, {250, 170, 51}},
    {kRainbow2, PaletteTable::Rainbow2, 224, {252, 18, 24}},
    {kRainbow2, PaletteTable::Rainbow2, 255, {255, 233, 233}},
};

// Checks each anchor in two places, the coloured pixel and the raw table. Entry v starts at byte v
// * 3 of the table, red first.
TEST(Palette, AnchorRowsInTablesAndColouredImage) {
  for (const AnchorRow& a : kAnchors) {
    SCOPED_TRACE(testing::Message() << PaletteName(a.palette) << " at " << a.v);
    EXPECT_EQ(ramp(a.palette)[a.v], a.colour);
    const PaletteTableBytes& t = PaletteTables(a.table);
    EXPECT_EQ((Rgb{t[a.v * 3], t[a.v * 3 + 1], t[a.v * 3 + 2]}), a.colour);
  }
}

TEST(Palette, RainbowIsAClosedCosineWheel) {
  const auto c = ramp(kRainbow);
  // The values at which red, green and blue peak. They lie 64 apart, a quarter of the 256-step
  // circle. At v = 0 red is 127.5 + 127.5 * cos(2 * pi * -177 / 256), about 81, which is the first
  // Rainbow anchor.
  const int phase[3] = {177, 113, 49};
  for (int ch = 0; ch < 3; ++ch) {
    int zeros = 0, fulls = 0;
    for (int v = 0; v < 256; ++v) {
      const int value = ch == 0 ? c[v].r : ch == 1 ? c[v].g : c[v].b;
      const double wheel =
          127.5 + 127.5 * std::cos(2.0 * std::numbers::pi * (v - phase[ch]) / 256.0);
      // Three steps of slack, since the table follows the cosine closely but not exactly.
      EXPECT_LE(std::abs(value - wheel), 3.0) << "channel " << ch << " at " << v;
      zeros += value == 0;
      fulls += value == 255;
    }
    // Each channel touches 0 and 255 exactly once in the circle, so a flat or clipped top or
    // bottom would fail even within the slack above.
    EXPECT_EQ(zeros, 1) << "channel " << ch;
    EXPECT_EQ(fulls, 1) << "channel " << ch;
  }
}

// Rises (step +1) or falls (step -1) without turning back over [from, to].
void expectSteady(const std::vector<Rgb>& c, int Rgb::*channel, int from, int to, int step,
                  const char* what) {
  // Stops one short of to because it reads v + 1. Multiplying by step turns a fall into a rise, so
  // one comparison serves both directions; equal neighbours pass.
  for (int v = from; v < to; ++v)
    EXPECT_GE(step * (c[v + 1].*channel - c[v].*channel), 0) << what << " at " << v;
}

// Neighbouring ranges share their end value, so no step between two entries is left out. Red
// climbs to 47 at 86, drops to 0 at 176 and climbs again, and blue peaks at 240 where red is 0.
TEST(Palette, DeepSeaShape) {
  const auto c = ramp(kDeepSea);
  expectSteady(c, &Rgb::g, 0, 255, +1, "G rises");
  expectSteady(c, &Rgb::b, 0, 176, +1, "B rises");
  expectSteady(c, &Rgb::b, 176, 255, -1, "B falls");
  expectSteady(c, &Rgb::r, 0, 86, +1, "R rises");
  expectSteady(c, &Rgb::r, 86, 176, -1, "R falls");
  expectSteady(c, &Rgb::r, 176, 255, +1, "R rises again");
  EXPECT_EQ(c[86].r, 47);
  EXPECT_EQ(c[176].r, 0);
  EXPECT_EQ(c[176].b, 240);
}

TEST(Palette, SunsetRisesInEveryChannel) {
  const auto c = ramp(kSunset);
  expectSteady(c, &Rgb::r, 0, 255, +1, "R");
  expectSteady(c, &Rgb::g, 0, 255, +1, "G");
  expectSteady(c, &Rgb::b, 0, 255, +1, "B");
}

TEST(Palette, ComputedPalettesFollowTheirFormulas) {
  const auto gray = ramp(0), invert = ramp(1), magenta = ramp(kMagenta);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(gray[v], grey(v));
    EXPECT_EQ(invert[v], grey(255 - v));
    // The switch comes after 128, not at it. For 200 the green is 400 % 256 = 144 and the blue 255
    // - 200 = 55; 128 itself still has green 0 and blue equal to red.
    const Rgb m = v > 128 ? Rgb{v, (2 * v) % 256, 255 - v} : Rgb{v, 0, v};
    EXPECT_EQ(magenta[v], m) << v;
  }
  EXPECT_EQ(magenta[128], (Rgb{128, 0, 128}));
  EXPECT_EQ(magenta[129], (Rgb{129, 2, 126}));
  EXPECT_EQ(magenta[200], (Rgb{200, 144, 55}));
  EXPECT_EQ(invert[0], grey(255));
}

// Entries 0 to 85 are black, and from 86 on the colours are those of Rainbow2 at the same value,
// not stretched over the remaining range.
TEST(Palette, PaletteEightIsRainbow2WithBlackLowThird) {
  const auto eight = ramp(8), rainbow2 = ramp(kRainbow2);
  for (int v = 0; v <= 85; ++v) EXPECT_EQ(eight[v], (Rgb{0, 0, 0})) << v;
  for (int v = 86; v < 256; ++v) EXPECT_EQ(eight[v], rainbow2[v]) << v;
}

// The lower limit belongs to the band and the upper one does not: with 100 and 200, value 199 is
// coloured and 200 stays grey. Colouring 255 therefore takes an upper limit of 256.
TEST(Palette, BandLeavesValuesOutsideGrey) {
  for (int p = 0; p < kPaletteCount; ++p) {
    SCOPED_TRACE(p);
    const auto full = ramp(p);
    const auto band = ramp(p, 100, 200);
    EXPECT_EQ(band[50], grey(50));
    EXPECT_EQ(band[99], grey(99));
    EXPECT_EQ(band[100], full[100]);
    EXPECT_EQ(band[199], full[199]);
    EXPECT_EQ(band[200], grey(200));
    EXPECT_EQ(ramp(p, 0, 255)[255], grey(255));
    EXPECT_EQ(ramp(p, 0, 256)[255], full[255]);
  }
  // The band test must be able to fail: these palettes do colour 50 and 255.
  EXPECT_NE(ramp(kRainbow)[50], grey(50));
  EXPECT_NE(ramp(kForest)[255], grey(255));
}

// Palette 8 still has colours, so 9 is the first index past the end. Such an index must give plain
// grey pixels and not read beyond the tables.
TEST(Palette, IndexOutsideRangeColoursGrey) {
  for (int p : {-1, 9, 100}) {
    const auto c = ramp(p);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(c[v], grey(v)) << "palette " << p << " at " << v;
  }
}

TEST(Palette, WritesNothingOutsideWidthAndHeight) {
  // Every width up to 9 covers the four-pixel steps and each kind of row tail.
  for (int width = 1; width <= 9; ++width) {
    SCOPED_TRACE(width);
    // Both strides are longer than the pixels need, and by different amounts, so mixing them up or
    // ignoring one puts bytes in the wrong place.
    const int height = 3, srcStride = width + 5, dstStride = width * 3 + 7;
    std::vector<std::uint8_t> src(srcStride * height, 0xAA);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        src[y * srcStride + x] = static_cast<std::uint8_t>(40 * x + y);
    // One row more than the image has, filled with a marker byte, so that writing past the last
    // row or into the padding shows as a changed marker.
    std::vector<std::uint8_t> dst(dstStride * (height + 1), 0x5C);
    ColorizeImage(src.data(), dst.data(), width, height, srcStride, dstStride, kRainbow2, 0, 256);
    const auto table = ramp(kRainbow2);
    for (int y = 0; y < height + 1; ++y) {
      for (int i = 0; i < dstStride; ++i) {
        const std::uint8_t byte = dst[y * dstStride + i];
        if (y < height && i < width * 3) {
          // Byte i belongs to pixel i / 3, and i % 3 picks blue, green or red in that order.
          const Rgb c = table[src[y * srcStride + i / 3]];
          EXPECT_EQ(byte, i % 3 == 0 ? c.b : i % 3 == 1 ? c.g : c.r) << y << "," << i;
        } else {
          EXPECT_EQ(byte, 0x5C) << "touched outside at row " << y << " byte " << i;
        }
      }
    }
  }
}

TEST(Palette, MatFormMakesBgrImageAndRefusesOtherTypes) {
  cv::Mat src(2, 3, CV_8UC1, cv::Scalar(129));
  cv::Mat dst;
  ASSERT_TRUE(ColorizeImage(src, dst, kMagenta));
  ASSERT_EQ(dst.type(), CV_8UC3);
  // Magenta at 129 is red 129, green 2, blue 126, here in the B, G, R order of the matrix.
  EXPECT_EQ(dst.at<cv::Vec3b>(1, 2), cv::Vec3b(126, 2, 129));

  // Colouring an image into itself reads the source before it is replaced.
  cv::Mat same = src.clone();
  ASSERT_TRUE(ColorizeImage(same, same, kMagenta));
  EXPECT_EQ(same.at<cv::Vec3b>(0, 0), cv::Vec3b(126, 2, 129));

  cv::Mat colour(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
  cv::Mat untouched(1, 1, CV_8UC3, cv::Scalar(9, 9, 9));
  // A source that is not single-channel is refused before the destination is touched, so the
  // caller's old image survives.
  EXPECT_FALSE(ColorizeImage(colour, untouched, kMagenta));
  EXPECT_EQ(untouched.at<cv::Vec3b>(0, 0), cv::Vec3b(9, 9, 9));
}

TEST(Palette, NamesOfTheListedPalettes) {
  const char* names[] = {"Gray",   "Gray-Invert", "Rainbow", "Deep-sea",
                         "Forest", "Magenta",     "Sunset",  "Rainbow2"};
  for (int p = 0; p < 8; ++p) EXPECT_STREQ(PaletteName(p), names[p]);
  // Palette 8 can be used for colouring but has no name, so an empty name does not mean that the
  // index is invalid.
  EXPECT_STREQ(PaletteName(8), "");
  EXPECT_STREQ(PaletteName(-1), "");
}

}  // namespace
