#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>

class ViewRecord;

// The Modbus-TCP server's one service: the latest ROI statistic of a linked
// camera as a holding register. The unit identifier names the camera
// (1 to 200), the register address's high byte the ROI (0 to 19) and its low
// byte the statistic (0 minimum, 1 maximum, 2 average).
//
// Request, as read: bytes 0-1 transaction, 2-3 protocol, 4-5 length, 6 unit,
// 7 function, 8 ROI, 9 kind, 10-11 quantity. Protocol, length, function and
// quantity are not checked: one register is always answered, the way the
// plant's clients have always been served.
//
// Reply, 11 bytes: transaction, protocol, 00 05, unit, 03, 02, value (big
// endian): the statistic in tenths of a degree, two's complement.
namespace modbusreply {

inline constexpr int kRequestBytes = 12;
inline constexpr int kReplyBytes = 11;
inline constexpr int kExceptionBytes = 9;
inline constexpr int kFirstUnit = 1;
inline constexpr int kLastUnit = 200;
inline constexpr int kRois = 20;
inline constexpr uint8_t kReadHoldingRegisters = 0x03;
inline constexpr uint8_t kIllegalDataAddress = 0x02;

enum Kind : uint8_t { kMinimum = 0, kMaximum = 1, kAverage = 2 };

}  // namespace modbusreply

// The results of one ROI, copied from its unit. Degrees; -100 is "no result".
struct RoiReading {
  float minimum = -100.0f;
  float maximum = -100.0f;
  float average = -100.0f;
};

// The results of ROI `roi` (0 to 19) of camera index `cameraIndex` (0 to 199),
// or none when that camera has no link. Only called with indices in range.
using RoiReadingLookup = std::function<std::optional<RoiReading>(int cameraIndex, int roi)>;

// A temperature as a register: x 10 in single precision, truncated toward
// zero. One that is not a number counts as "no result" (-100.0, so -1000);
// beyond the 16-bit range it is held at -32768 or 32767 instead of wrapping
// into a temperature of the other sign.
int16_t ModbusTenths(float degrees);

// The answer to what one read of a link-slot client returned; empty: no answer.
// - fewer than 12 bytes: none;
// - only the first 12 bytes count, the rest of the read is dropped;
// - a unit identifier outside 1 to 200: none, as for a camera that is not
//   linked (no such camera answers);
// - an ROI above 19 or a kind above 2: the Modbus exception "illegal data
//   address" (function | 0x80, code 02), 9 bytes;
// - a camera without a link (the lookup gives none): none.
QByteArray ModbusRegisterReply(const QByteArray& received, const RoiReadingLookup& lookup);

// The lookup over the view's units: none for a unit that does not exist or
// has no link; otherwise the three results, copied under the unit's lock
// (call it holding no unit's lock). UI thread: links are made and dropped there.
std::optional<RoiReading> RoiReadingOf(ViewRecord& view, int cameraIndex, int roi);
