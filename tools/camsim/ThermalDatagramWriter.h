#pragma once

#include "camsim/SimCameraType.h"

#include <array>
#include <cstdint>

// What a frame-start datagram carries besides pixels (80x60 and 160x120 only).
struct ThermalFrameHeader {
  std::uint16_t sensorHundredths = 30318;  // hundredths of a degree above -273.18
  bool holdMarker = false;
  std::uint16_t flameLevel = 0;  // 160x120 only
};

// Cuts one frame of big-endian pixels into the camera's thermal datagrams:
// 164-byte line records (segment, line, header value, 80 pixels), 12 to a
// datagram, for 80x60 and 160x120; for 384x288 an 8-byte header (segment k at
// byte 6, last segment 144 at byte 7) and two 772-byte row records, k running
// from 144 down to 1. Writes into one reused buffer: nothing is allocated.
class ThermalDatagramWriter {
 public:
  explicit ThermalDatagramWriter(SimCameraType type);

  int datagramsPerFrame() const { return geometry_.datagramsPerFrame; }
  int datagramBytes() const { return geometry_.datagramBytes; }

  // Datagram `index` (0 starts the frame) of the frame `pixels`; the result
  // holds datagramBytes() bytes and is overwritten by the next call.
  const char* write(int index, const unsigned char* pixels, const ThermalFrameHeader& header);

  static std::uint16_t sensorHundredths(float degrees);

 private:
  void writeLineRecords(int index, const unsigned char* pixels, const ThermalFrameHeader& header);
  void writeWideRows(int index, const unsigned char* pixels);

  SimCameraType type_;
  SimGeometry geometry_;
  std::array<unsigned char, 12 * 164> buffer_{};
};
