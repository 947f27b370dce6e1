#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

class ViewRecord;

// The alarm frame an alarming camera's tick sends to the Siemens controller
// (TCP 3000, the connection of the measuring-cycle frames): 50 bytes of
// big-endian 16-bit words about cameras 1 to 5 (units 0 to 4).
//   bytes  0-9   frame maximum x 10 of cameras 1 to 5 (SiemensTenths)
//   bytes 10-19  0
//   bytes 20-29  alarm-active flag of cameras 1 to 5 (its low 16 bits)
//   bytes 30-39  0
//   bytes 40-41  1
//   bytes 42-48  0
//   byte  49     2 (the measuring-cycle frame carries 1 here)
namespace siemensframe {
inline constexpr int kBytes = 50;
inline constexpr int kCameras = 5;
using Frame = std::array<uint8_t, kBytes>;
// One 16-bit word at `offset`, high byte first; only the low 16 bits count.
void putWord(Frame& frame, int offset, int value);
}  // namespace siemensframe

struct SiemensCameraState {
  float maximum = 0.0f;  // frame maximum, degrees
  int alarmActive = 0;   // 0 or 1
  int connected = 0;     // 0 or 1; the measuring-cycle frame sends it
};
using SiemensCameraStates = std::array<SiemensCameraState, siemensframe::kCameras>;

// A temperature as the controller reads it: x 10, truncated toward zero.
// Beyond the 16-bit range it is held at -32768 or 32767 instead of wrapping
// into a temperature of the other sign; a value that is not a number is 0.
int16_t SiemensTenths(float degrees);

std::array<uint8_t, siemensframe::kBytes> SiemensAlarmFrame(const SiemensCameraStates& cameras);
QByteArray SiemensAlarmFrameBytes(const SiemensCameraStates& cameras);

// Cameras 1 to 5 (index 0 to 4) of the view, linked or not, each read under its own lock in
// turn (call it holding no unit's lock); a missing unit counts as 0 and 0.
SiemensCameraStates SiemensCamerasOf(const ViewRecord& view);
