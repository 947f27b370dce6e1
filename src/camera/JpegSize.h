#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The picture size a JPEG stream declares in its frame header, read without
// decoding anything. The decoder allocates what the header declares before
// it reads a single scan, so a stream of a few hundred bytes can ask for
// gigabytes; the caller checks the size first. nullopt when the stream has
// no frame header before its first scan or its markers run past `bytes`.
struct JpegSize {
  int width = 0;
  int height = 0;
};
std::optional<JpegSize> ReadJpegSize(const uint8_t* data, size_t bytes);
