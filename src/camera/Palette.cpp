#include "camera/Palette.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace {

// Pixels are stored as one little-endian word B | G << 8 | R << 16 so that a
// pixel is one load and one (overlapping) 4-byte store.
static_assert(std::endian::native == std::endian::little);

using Word = std::uint32_t;
using WordTable = std::array<Word, 256>;

constexpr Word pack(int r, int g, int b) {
  return Word(b) | Word(g) << 8 | Word(r) << 16;
}

struct Point {
  int v;
  double value;
};

// Straight lines between the given points, which start at 0 and end at 255.
double between(std::initializer_list<Point> points, int v) {
  const Point* p = points.begin();
  while (p + 1 != points.end() && (p + 1)->v < v) ++p;
  if (p->v == v || p + 1 == points.end()) return p->value;
  const Point& a = *p;
  const Point& b = *(p + 1);
  return a.value + (b.value - a.value) * (v - a.v) / (b.v - a.v);
}

int toByte(double value) {
  return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

using Channels = std::array<std::initializer_list<Point>, 3>;

PaletteTableBytes lines(const Channels& rgb) {
  PaletteTableBytes t{};
  for (int v = 0; v < 256; ++v)
    for (int c = 0; c < 3; ++c) t[v * 3 + c] = static_cast<std::uint8_t>(toByte(between(rgb[c], v)));
  return t;
}

// A cosine wheel per channel, bent slightly so that it passes through the
// anchor rows exactly; each channel touches 255 only at its phase and 0 only
// opposite it.
PaletteTableBytes rainbow() {
  static constexpr int phase[3] = {177, 113, 49};
  constexpr int anchorV[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  constexpr int anchor[9][3] = {{81, 8, 173},  {11, 75, 243},  {8, 173, 246},
                                {75, 243, 179}, {173, 246, 81}, {243, 179, 11},
                                {246, 81, 8},   {179, 11, 75},  {85, 6, 169}};
  auto wheel = [](int c, int v) {
    return 127.5 + 127.5 * std::cos(2.0 * std::numbers::pi * (v - phase[c]) / 256.0);
  };
  PaletteTableBytes t{};
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i + 1 < 9; ++i) {
      const int v0 = anchorV[i], v1 = anchorV[i + 1];
      const double d0 = anchor[i][c] - wheel(c, v0), d1 = anchor[i + 1][c] - wheel(c, v1);
      for (int v = v0; v <= v1; ++v) {
        int value = toByte(wheel(c, v) + d0 + (d1 - d0) * (v - v0) / (v1 - v0));
        if (v == phase[c])
          value = 255;
        else if (v == (phase[c] + 128) % 256)
          value = 0;
        else
          value = std::clamp(value, 1, 254);
        t[v * 3 + c] = static_cast<std::uint8_t>(value);
      }
    }
  }
  return t;
}

struct Tables {
  std::array<PaletteTableBytes, 5> rgb;
  std::array<WordTable, kPaletteCount> words;
  WordTable grey;
};

Tables buildTables() {
  Tables t;
  t.rgb[int(PaletteTable::Rainbow)] = rainbow();
  t.rgb[int(PaletteTable::DeepSea)] = lines({{
      {{0, 0}, {32, 17}, {64, 35}, {86, 47}, {96, 42}, {128, 25}, {160, 8}, {176, 0}, {192, 51},
       {224, 154}, {255, 254}},
      {{0, 0}, {32, 32}, {64, 63}, {96, 94}, {128, 127}, {160, 160}, {192, 192}, {224, 224},
       {255, 255}},
      {{0, 1}, {32, 56}, {64, 112}, {96, 161}, {128, 192}, {160, 224}, {176, 240}, {192, 192},
       {224, 95}, {255, 1}},
  }});
  t.rgb[int(PaletteTable::Forest)] = lines({{
      {{0, 1}, {32, 60}, {64, 118}, {80, 146}, {96, 145}, {128, 144}, {160, 139}, {192, 134},
       {224, 175}, {255, 236}},
      {{0, 176}, {32, 189}, {64, 202}, {80, 207}, {96, 197}, {128, 178}, {160, 135}, {192, 78},
       {224, 87}, {255, 125}},
      {{0, 80}, {32, 80}, {64, 80}, {80, 82}, {96, 119}, {128, 192}, {160, 153}, {192, 45},
       {224, 27}, {255, 49}},
  }});
  t.rgb[int(PaletteTable::Sunset)] = lines({{
      {{0, 15}, {32, 57}, {64, 98}, {96, 140}, {128, 181}, {160, 204}, {192, 216}, {224, 228},
       {255, 238}},
      {{0, 12}, {32, 30}, {64, 48}, {96, 65}, {128, 83}, {160, 116}, {192, 158}, {224, 200},
       {255, 238}},
      {{0, 0}, {32, 4}, {64, 8}, {96, 12}, {128, 16}, {160, 55}, {192, 118}, {224, 181},
       {255, 238}},
  }});
  t.rgb[int(PaletteTable::Rainbow2)] = lines({{
      {{0, 17}, {32, 64}, {64, 63}, {96, 49}, {112, 3}, {128, 2}, {160, 150}, {176, 248},
       {192, 250}, {224, 252}, {255, 255}},
      {{0, 0}, {32, 1}, {64, 41}, {96, 182}, {112, 240}, {128, 254}, {160, 253}, {176, 253},
       {192, 170}, {224, 18}, {255, 233}},
      {{0, 53}, {32, 204}, {64, 247}, {96, 246}, {112, 239}, {128, 157}, {160, 3}, {176, 5},
       {192, 51}, {224, 24}, {255, 233}},
  }});

  auto fromRgb = [&](PaletteTable table, int v) {
    const auto& e = t.rgb[int(table)];
    return pack(e[v * 3], e[v * 3 + 1], e[v * 3 + 2]);
  };
  for (int v = 0; v < 256; ++v) {
    t.grey[v] = pack(v, v, v);
    t.words[0][v] = t.grey[v];
    t.words[1][v] = pack(255 - v, 255 - v, 255 - v);
    t.words[2][v] = fromRgb(PaletteTable::Rainbow, v);
    t.words[3][v] = fromRgb(PaletteTable::DeepSea, v);
    t.words[4][v] = fromRgb(PaletteTable::Forest, v);
    t.words[5][v] = v > 128 ? pack(v, (2 * v) % 256, 255 - v) : pack(v, 0, v);
    t.words[6][v] = fromRgb(PaletteTable::Sunset, v);
    t.words[7][v] = fromRgb(PaletteTable::Rainbow2, v);
    t.words[8][v] = v <= 85 ? pack(0, 0, 0) : fromRgb(PaletteTable::Rainbow2, v);
  }
  return t;
}

const Tables& tables() {
  static const Tables t = buildTables();
  return t;
}

}  // namespace

const char* PaletteName(int palette) {
  static const char* const names[] = {"Gray",   "Gray-Invert", "Rainbow", "Deep-sea",
                                      "Forest", "Magenta",     "Sunset",  "Rainbow2"};
  return palette >= 0 && palette < 8 ? names[palette] : "";
}

const PaletteTableBytes& PaletteTables(PaletteTable table) {
  return tables().rgb[int(table)];
}

void ColorizeImage(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int srcStride,
                   int dstStride, int palette, int lo, int hi) {
  if (!src || !dst || width <= 0 || height <= 0) return;
  const Tables& all = tables();
  const WordTable& full = palette >= 0 && palette < kPaletteCount ? all.words[palette] : all.grey;

  // A band is folded into a table of its own once per call, so the pixel loop
  // stays one lookup whatever lo and hi are.
  const Word* table = full.data();
  WordTable banded;
  if (lo > 0 || hi < 256) {
    for (int v = 0; v < 256; ++v) banded[v] = v < lo || v >= hi ? all.grey[v] : full[v];
    table = banded.data();
  }

  for (int y = 0; y < height; ++y) {
    const std::uint8_t* __restrict s = src + static_cast<std::ptrdiff_t>(y) * srcStride;
    std::uint8_t* __restrict d = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
    // Each pixel stores a whole word whose fourth byte the next pixel then
    // overwrites; the row's last pixel goes byte by byte so that nothing past
    // it is touched.
    int x = 0;
    for (; x + 4 < width; x += 4) {
      std::memcpy(d + 3 * x, &table[s[x]], 4);
      std::memcpy(d + 3 * x + 3, &table[s[x + 1]], 4);
      std::memcpy(d + 3 * x + 6, &table[s[x + 2]], 4);
      std::memcpy(d + 3 * x + 9, &table[s[x + 3]], 4);
    }
    for (; x < width - 1; ++x) std::memcpy(d + 3 * x, &table[s[x]], 4);
    const Word p = table[s[x]];
    d[3 * x] = static_cast<std::uint8_t>(p);
    d[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
    d[3 * x + 2] = static_cast<std::uint8_t>(p >> 16);
  }
}

bool ColorizeImage(const cv::Mat& src, cv::Mat& dst, int palette, int lo, int hi) {
  if (src.type() != CV_8UC1) return false;
  // Holding the source keeps its pixels alive when dst is the same image; a
  // destination on the source's buffer would be overwritten while read.
  const cv::Mat in = src;
  if (dst.data == in.data) dst.release();
  dst.create(in.rows, in.cols, CV_8UC3);
  ColorizeImage(in.data, dst.data, in.cols, in.rows, static_cast<int>(in.step),
                static_cast<int>(dst.step), palette, lo, hi);
  return true;
}
