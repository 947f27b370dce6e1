#include "camera/Palette.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <iterator>

namespace {

// Pixels are stored as one little-endian word B | G << 8 | R << 16 so that a
// pixel is one load and one (overlapping) 4-byte store.
static_assert(std::endian::native == std::endian::little);

using Word = std::uint32_t;
using WordTable = std::array<Word, 256>;

constexpr Word pack(int r, int g, int b) { return Word(b) | Word(g) << 8 | Word(r) << 16; }

// A table row: the colour at value v. The shapes between the anchor rows add
// points for single channels; kFree marks a channel without a point there.
constexpr int kFree = -1;
struct Row {
  int v;
  int rgb[3];
};

std::uint8_t toByte(double value) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(value)), 0, 255));
}

// Straight lines, channel by channel, through the rows' points (the first row
// is at 0 and the last at 255, with every channel given).
PaletteTableBytes lines(std::initializer_list<Row> rows) {
  PaletteTableBytes t{};
  for (int c = 0; c < 3; ++c) {
    const Row* from = nullptr;
    for (const Row& to : rows) {
      if (to.rgb[c] == kFree) continue;
      if (!from) from = &to;
      for (int v = from->v; v <= to.v; ++v) {
        const double f = to.v == from->v ? 0.0 : double(v - from->v) / (to.v - from->v);
        t[v * 3 + c] = toByte(from->rgb[c] + (to.rgb[c] - from->rgb[c]) * f);
      }
      from = &to;
    }
  }
  return t;
}

// A cosine wheel per channel, bent slightly so that it passes through the
// anchor rows exactly; each channel touches 255 only at its phase and 0 only
// opposite it.
PaletteTableBytes rainbow() {
  static constexpr int phase[3] = {177, 113, 49};
  static constexpr Row anchors[] = {
      {0, {81, 8, 173}},    {32, {11, 75, 243}},   {64, {8, 173, 246}},
      {96, {75, 243, 179}}, {128, {173, 246, 81}}, {160, {243, 179, 11}},
      {192, {246, 81, 8}},  {224, {179, 11, 75}},  {255, {85, 6, 169}},
  };
  auto wheel = [](int c, int v) {
    return 127.5 + 127.5 * std::cos(2.0 * std::numbers::pi * (v - phase[c]) / 256.0);
  };
  PaletteTableBytes t{};
  for (int c = 0; c < 3; ++c) {
    for (std::size_t i = 0; i + 1 < std::size(anchors); ++i) {
      const Row& a = anchors[i];
      const Row& b = anchors[i + 1];
      const double da = a.rgb[c] - wheel(c, a.v), db = b.rgb[c] - wheel(c, b.v);
      for (int v = a.v; v <= b.v; ++v) {
        int value = toByte(wheel(c, v) + da + (db - da) * (v - a.v) / (b.v - a.v));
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
  t.rgb[int(PaletteTable::DeepSea)] = lines({
      {0, {0, 0, 1}},
      {32, {17, 32, 56}},
      {64, {35, 63, 112}},
      {86, {47, kFree, kFree}},
      {96, {42, 94, 161}},
      {128, {25, 127, 192}},
      {160, {8, 160, 224}},
      {176, {0, kFree, 240}},
      {192, {51, 192, 192}},
      {224, {154, 224, 95}},
      {255, {254, 255, 1}},
  });
  t.rgb[int(PaletteTable::Forest)] = lines({
      {0, {1, 176, 80}},
      {32, {60, 189, 80}},
      {64, {118, 202, 80}},
      {80, {146, 207, 82}},
      {96, {145, 197, 119}},
      {128, {144, 178, 192}},
      {160, {139, 135, 153}},
      {192, {134, 78, 45}},
      {224, {175, 87, 27}},
      {255, {236, 125, 49}},
  });
  t.rgb[int(PaletteTable::Sunset)] = lines({
      {0, {15, 12, 0}},
      {32, {57, 30, 4}},
      {64, {98, 48, 8}},
      {96, {140, 65, 12}},
      {128, {181, 83, 16}},
      {160, {204, 116, 55}},
      {192, {216, 158, 118}},
      {224, {228, 200, 181}},
      {255, {238, 238, 238}},
  });
  t.rgb[int(PaletteTable::Rainbow2)] = lines({
      {0, {17, 0, 53}},
      {32, {64, 1, 204}},
      {64, {63, 41, 247}},
      {96, {49, 182, 246}},
      {112, {3, 240, 239}},
      {128, {2, 254, 157}},
      {160, {150, 253, 3}},
      {176, {248, 253, 5}},
      {192, {250, 170, 51}},
      {224, {252, 18, 24}},
      {255, {255, 233, 233}},
  });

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

const PaletteTableBytes& PaletteTables(PaletteTable table) { return tables().rgb[int(table)]; }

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
