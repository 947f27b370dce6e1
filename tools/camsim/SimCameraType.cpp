/*
 * Turns sensor widths given as text into camera types and back into numbers; text must match
 * exactly, without blanks.
 */
#include "camsim/SimCameraType.h"

std::optional<SimCameraType> parseCameraType(std::string_view text) {
  if (text == "80") return SimCameraType::T80x60;
  if (text == "160") return SimCameraType::T160x120;
  if (text == "384") return SimCameraType::T384x288;
  return std::nullopt;
}

int typeNumber(SimCameraType type) { return geometryOf(type).width; }
