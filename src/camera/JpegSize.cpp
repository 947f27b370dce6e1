#include "camera/JpegSize.h"

namespace {

constexpr int kStartOfImage = 0xD8;
constexpr int kStartOfScan = 0xDA;
constexpr int kEndOfImage = 0xD9;

// Frame headers: every SOFn except DHT (C4), JPG (C8) and DAC (CC).
bool isFrameHeader(int marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM and RST0 to RST7.
bool standsAlone(int marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

std::optional<JpegSize> ReadJpegSize(const uint8_t* data, size_t bytes) {
  if (!data || bytes < 4 || data[0] != 0xFF || data[1] != kStartOfImage) return std::nullopt;
  size_t at = 2;
  while (at + 1 < bytes) {
    if (data[at] != 0xFF) return std::nullopt;
    // Any number of 0xFF fill bytes may precede a marker.
    while (at + 1 < bytes && data[at + 1] == 0xFF) ++at;
    if (at + 1 >= bytes) return std::nullopt;
    const int marker = data[at + 1];
    at += 2;
    if (standsAlone(marker)) continue;
    if (marker == kStartOfScan || marker == kEndOfImage || at + 2 > bytes) return std::nullopt;
    const size_t length = (size_t(data[at]) << 8) | data[at + 1];
    if (length < 2) return std::nullopt;
    if (isFrameHeader(marker)) {
      // Length, precision, height, width.
      if (length < 7 || at + 7 > bytes) return std::nullopt;
      JpegSize size;
      size.height = (data[at + 3] << 8) | data[at + 4];
      size.width = (data[at + 5] << 8) | data[at + 6];
      return size;
    }
    at += length;
  }
  return std::nullopt;
}
