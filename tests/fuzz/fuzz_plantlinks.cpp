// What plant clients send: Modbus-TCP register reads into the server's reply
// (answered from a linked camera's ROI results, any float included), and the
// input-line device's messages into the triggers, the status text and the
// measuring cycles whose frames go to the controller.
//
// Input: ROI 0's minimum, maximum and average of camera 1 (raw floats) and a
// byte of flags (bit 0: the ROI has a result), the cycle settings (three
// signed bytes), then messages: a kind byte (even: one Modbus read, odd: what
// the input-line socket holds), a 16-bit length and the bytes.
#include <QByteArray>
#include <algorithm>

#include "FuzzSupport.h"
#include "camera/CDlgLive.h"
#include "camera/SiemensStatusFrame.h"
#include "camera/ViewRecord.h"
#include "links/InputLineMessage.h"
#include "links/ModbusRegisterReply.h"

namespace {

ViewRecord& view() {
  // One camera with a link (no sockets) stays for the process; each input
  // sets every field the replies read.
  static ViewRecord* record = [] {
    auto* v = new ViewRecord;
    auto* unit = new CDlgLive(0);
    unit->m_nType = 80;
    unit->StartLink();
    v->m_pLive[0] = unit;
    return v;
  }();
  return *record;
}

// One read of the input-line socket, as the view reads it: at most a message
// buffer at a time until nothing is left.
void readInputLine(SiemensLineData& lines, const QByteArray& waiting) {
  for (qsizetype at = 0; at < waiting.size(); at += inputline::kReadBytes) {
    const QByteArray read = waiting.mid(at, inputline::kReadBytes);
    const uint8_t triggered = inputline::Triggers(read);
    for (int k = 0; k < inputline::kLines; ++k)
      if (triggered & (1u << k)) lines.Trigger(k);
    (void)inputline::StatusText(read);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::Reader in(data, size);
  ViewRecord& v = view();
  CDlgLive& unit = *v.m_pLive[0];
  {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    unit.m_fRoiMin[0] = in.f32();
    unit.m_fRoiMax[0] = in.f32();
    unit.m_fRoiAvg[0] = in.f32();
    unit.m_bRoiResult[0] = (in.u8() & 1) != 0;
  }
  const SiemensLineData::Settings settings{int8_t(in.u8()), int8_t(in.u8()), int8_t(in.u8())};
  SiemensLineData lines;

  const auto lookup = [&v](int camera, int roi) { return RoiReadingOf(v, camera, roi); };
  const auto sample = [&unit](int line) -> std::optional<SiemensLineData::Sample> {
    if (line != 0) return std::nullopt;
    std::lock_guard<std::mutex> hold(unit.m_lock);
    return SiemensLineData::Sample{unit.m_fRoiAvg[0], unit.m_fRoiMax[0]};
  };
  const auto ended = [&](int line) {
    (void)SiemensStatusFrameBytes(lines, SiemensCamerasOf(v), line);
  };

  while (!in.empty()) {
    const bool modbus = (in.u8() & 1) == 0;
    const QByteArray bytes = in.bytes(in.u16());
    if (modbus) {
      (void)ModbusRegisterReply(bytes, lookup);
    } else {
      readInputLine(lines, bytes);
      // A cycle's delay, samples and end, second by second.
      for (int second = 0; second < 64; ++second) lines.Tick(settings, sample, ended);
    }
  }
  return 0;
}
