#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core/mat.hpp>

// The nine colour palettes of the thermal image and the one routine that
// colours an 8-bit image with them.
//
// Palette index (the camera's OPTION_P): 0 "Gray", 1 "Gray-Invert",
// 2 "Rainbow", 3 "Deep-sea", 4 "Forest", 5 "Magenta", 6 "Sunset",
// 7 "Rainbow2", 8 Rainbow2 with its low third black (settings file only).
// Any other index colours like 0.

constexpr int kPaletteCount = 9;

// The name the set-up window lists for indices 0 to 7; "" for 8 and others.
const char* PaletteName(int palette);

// The five fixed tables, 256 entries of R, G, B bytes each.
enum class PaletteTable { Rainbow, DeepSea, Forest, Sunset, Rainbow2 };
using PaletteTableBytes = std::array<std::uint8_t, 768>;
const PaletteTableBytes& PaletteTables(PaletteTable table);

// Colours width x height pixels of an 8-bit single-channel image into a
// 3-channel image in blue, green, red order. A value v outside [lo, hi)
// stays grey (v, v, v); pass lo 0 and hi 256 for the whole range. Strides are
// bytes per row. Reads and writes nothing outside width x height; does
// nothing for a null image or a size of 0. Safe on any thread (the tables are
// built once and then only read).
void ColorizeImage(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int srcStride,
                   int dstStride, int palette, int lo, int hi);

// The same on OpenCV images: dst becomes CV_8UC3 of src's size (reused when it
// already is). False, with dst untouched, when src is not CV_8UC1.
bool ColorizeImage(const cv::Mat& src, cv::Mat& dst, int palette, int lo = 0, int hi = 256);
