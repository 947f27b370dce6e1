#include "links/ModbusRegisterReply.h"

#include <cmath>
#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/RoiStatistics.h"
#include "camera/SiemensAlarmFrame.h"
#include "camera/ViewRecord.h"

using namespace modbusreply;

static_assert(RoiReading{}.average == roistats::kNoResult);
static_assert(kRois == kRoiSlots);

namespace {

uint8_t byteAt(const QByteArray& bytes, int i) { return static_cast<uint8_t>(bytes[i]); }

float statistic(const RoiReading& r, uint8_t kind) {
  switch (kind) {
    case kMinimum:
      return r.minimum;
    case kMaximum:
      return r.maximum;
    default:
      return r.average;
  }
}

// Transaction and protocol as the request had them, the length of what
// follows (unit included), the unit.
QByteArray header(const QByteArray& request, int followingBytes) {
  QByteArray h = request.left(4);
  h.append(char((followingBytes >> 8) & 0xFF));
  h.append(char(followingBytes & 0xFF));
  h.append(request[6]);
  return h;
}

}  // namespace

int16_t ModbusTenths(float degrees) {
  // The same rounding and range as the controller's frames, but a value
  // without a number reads as "no result" rather than as 0 degrees.
  return SiemensTenths(std::isnan(degrees) ? roistats::kNoResult : degrees);
}

QByteArray ModbusRegisterReply(const QByteArray& received, const RoiReadingLookup& lookup) {
  if (received.size() < kRequestBytes) return {};
  const QByteArray request = received.left(kRequestBytes);
  const int unit = byteAt(request, 6);
  const uint8_t function = byteAt(request, 7);
  const int roi = byteAt(request, 8);
  const uint8_t kind = byteAt(request, 9);

  if (unit < kFirstUnit || unit > kLastUnit) return {};
  if (roi >= kRois || kind > kAverage) {
    QByteArray reply = header(request, 3);
    reply.append(char(function | 0x80));
    reply.append(char(kIllegalDataAddress));
    return reply;
  }
  const std::optional<RoiReading> reading = lookup ? lookup(unit - 1, roi) : std::nullopt;
  if (!reading) return {};

  const auto value = static_cast<uint16_t>(ModbusTenths(statistic(*reading, kind)));
  QByteArray reply = header(request, 5);
  reply.append(char(kReadHoldingRegisters));
  reply.append(char(2));  // byte count
  reply.append(char(value >> 8));
  reply.append(char(value & 0xFF));
  return reply;
}

std::optional<RoiReading> RoiReadingOf(ViewRecord& view, int cameraIndex, int roi) {
  if (cameraIndex < 0 || cameraIndex >= ViewRecord::kCameraCount) return std::nullopt;
  if (roi < 0 || roi >= kRoiSlots) return std::nullopt;
  CDlgLive* unit = view.m_pLive[cameraIndex];
  if (!unit || !unit->linked()) return std::nullopt;
  std::lock_guard<std::mutex> hold(unit->m_lock);
  // An ROI that has counted no pixel since the link shows "no result", whatever
  // an earlier link left in its fields.
  if (!unit->m_bRoiResult[roi]) return RoiReading{};
  return RoiReading{unit->m_fRoiMin[roi], unit->m_fRoiMax[roi], unit->m_fRoiAvg[roi]};
}
