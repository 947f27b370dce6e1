#pragma once

#include <optional>
#include <string_view>

// The three thermal sensors the stand-in plays, named by their width as the
// settings and the command line name them (80, 160, 384).
enum class SimCameraType { T80x60, T160x120, T384x288 };

struct SimGeometry {
  int width;
  int height;
  int datagramsPerFrame;
  int datagramBytes;  // every datagram of a frame has this length
};

constexpr SimGeometry geometryOf(SimCameraType type) {
  switch (type) {
    case SimCameraType::T80x60:
      return {80, 60, 5, 12 * 164};  // 60 one-row slots, 12 records a datagram
    case SimCameraType::T160x120:
      return {160, 120, 20, 12 * 164};  // 240 half-row slots
    case SimCameraType::T384x288:
      break;
  }
  return {384, 288, 144, 8 + 2 * 772};  // two rows a datagram
}

// "80", "160" or "384"; nothing for anything else.
std::optional<SimCameraType> parseCameraType(std::string_view text);
int typeNumber(SimCameraType type);
