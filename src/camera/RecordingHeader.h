#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The six bytes that open every thermal recording (.bin): width, height and
// the fixed tag 13, each a little-endian 16-bit word. Frames of width x height
// little-endian int16 tenths follow with no header, count or trailer.
struct RecordingHeader {
  static constexpr int kBytes = 6;
  static constexpr uint16_t kTag = 13;

  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t tag = kTag;

  std::array<uint8_t, kBytes> toBytes() const {
    return {uint8_t(width & 0xFF), uint8_t(width >> 8), uint8_t(height & 0xFF),
            uint8_t(height >> 8),  uint8_t(tag & 0xFF), uint8_t(tag >> 8)};
  }
  static RecordingHeader fromBytes(const uint8_t* b) {
    return {uint16_t(b[0] | (b[1] << 8)), uint16_t(b[2] | (b[3] << 8)),
            uint16_t(b[4] | (b[5] << 8))};
  }
  bool operator==(const RecordingHeader&) const = default;
};
