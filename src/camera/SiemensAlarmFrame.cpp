/*
 * Builds the alarm frame in two separate steps: unit states are copied out under their locks, then
 * the frame is packed from that copy, which needs no lock. Maxima become tenths first, and the
 * 16-bit words go through one writer.
 */
#include "camera/SiemensAlarmFrame.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"

void siemensframe::putWord(Frame& frame, int offset, int value) {
  frame[static_cast<size_t>(offset)] = static_cast<uint8_t>((value >> 8) & 0xFF);
  frame[static_cast<size_t>(offset) + 1] = static_cast<uint8_t>(value & 0xFF);
}

int16_t SiemensTenths(float degrees) {
  const float tenths = degrees * 10.0f;
  // Tested first because NaN fails both range comparisons below and would reach the cast, where
  // converting it to an integer is undefined.
  if (std::isnan(tenths)) return 0;
  if (tenths >= 32767.0f) return std::numeric_limits<int16_t>::max();
  if (tenths <= -32768.0f) return std::numeric_limits<int16_t>::min();
  // 36.57 gives 365, and -0.56 gives -5, not -6.
  return static_cast<int16_t>(std::trunc(tenths));
}

std::array<uint8_t, siemensframe::kBytes> SiemensAlarmFrame(const SiemensCameraStates& cameras) {
  std::array<uint8_t, siemensframe::kBytes> frame{};
  for (int k = 0; k < siemensframe::kCameras; ++k) {
    const SiemensCameraState& c = cameras[static_cast<size_t>(k)];
    siemensframe::putWord(frame, 2 * k, SiemensTenths(c.maximum));
    siemensframe::putWord(frame, 20 + 2 * k, c.alarmActive);
  }
  siemensframe::putWord(frame, 40, 1);
  frame[49] = 2;
  return frame;
}

QByteArray SiemensAlarmFrameBytes(const SiemensCameraStates& cameras) {
  const auto frame = SiemensAlarmFrame(cameras);
  return QByteArray(reinterpret_cast<const char*>(frame.data()), siemensframe::kBytes);
}

SiemensCameraStates SiemensCamerasOf(const ViewRecord& view) {
  SiemensCameraStates states{};
  for (int k = 0; k < siemensframe::kCameras; ++k) {
    CDlgLive* unit = view.m_pLive[k];
    if (!unit) continue;
    // Held for one pass of the loop only, so the five states need not come from the same instant.
    std::lock_guard<std::mutex> hold(unit->m_lock);
    states[static_cast<size_t>(k)] = {unit->m_fMax, unit->m_bAlarmActive.load(),
                                      unit->m_bConnected.load()};
  }
  return states;
}
