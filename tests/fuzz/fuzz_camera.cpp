// Camera datagrams and replies into a camera's link, on all three ports, and
// the frame path behind them: assembly, the link's frame pass and the unit's
// worker pass (visible JPEG, temperature map, ROI statistics), optionally with
// a mirror camera copying every frame.
//
// Input: one byte of set-up (bits 0-1 the sensor: 80x60, 160x120, 384x288;
// bit 2 a mirror camera; bit 3 inspection on), then datagrams, each a port
// byte (0 data, 1 replies, 2 visible; 3 no datagram, one more pass; 4 the
// cameras linked again, for the sensor the datagram's first byte names), a
// 16-bit length (cut to what that socket reads) and its bytes.
#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/ViewRecord.h"

namespace {

struct Port {
  int readBytes;
  int bufferBytes;
};
// What each socket reads at most, into a zero-filled buffer of what size.
constexpr Port kPorts[3] = {{1968, 1969}, {2952, 2953}, {1500, 2000}};
// Passes per input: enough for several frames, few enough to stay fast.
constexpr int kMaxPasses = 24;

void deliver(CameraLink& link, int port, const uint8_t* data, int length) {
  switch (port) {
    case 0:
      link.AssembleThermalLines(data, length);
      break;
    case 1:
      link.ParseReply(data, length);
      break;
    default:
      link.ReceiveVisible(data, length);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::Reader in(data, size);
  const uint8_t setup = in.u8();
  static constexpr int kTypes[4] = {80, 160, 384, 384};

  ViewRecord view;
  view.m_bInspection = (setup & 8) ? 1 : 0;
  g_pViewRecord = &view;
  {
    CDlgLive unit(0);
    CDlgLive mirror(1);
    view.m_pLive[0] = &unit;
    view.m_pLive[1] = &mirror;
    // An address and no port: the link is made without sockets, as the
    // datagrams come straight from the input.
    unit.m_strIP = QStringLiteral("127.0.0.2");
    unit.m_nType = kTypes[setup & 3];
    unit.StartLink();
    const bool mirrored = (setup & 4) != 0;
    if (mirrored) {
      mirror.m_strIP = unit.m_strIP;
      mirror.m_nType = unit.m_nType;
      mirror.m_bCopy = 1;
      mirror.StartLink();
    }

    std::vector<uint8_t> buffer;
    int passes = 0;
    while (!in.empty() && passes < kMaxPasses) {
      const int port = in.u8() % 5;
      bool pass = port == 3;
      if (port == 4) {
        const QByteArray sensor = in.bytes(in.u16());
        unit.m_nType = mirror.m_nType = kTypes[(sensor.isEmpty() ? 0 : uint8_t(sensor[0])) & 3];
        unit.Relink();
        if (mirrored) mirror.Relink();
        pass = true;
      } else if (!pass) {
        CameraLink& link = *unit.m_pLink;
        const Port& p = kPorts[port];
        const QByteArray datagram = in.bytes(std::min<size_t>(in.u16(), size_t(p.readBytes)));
        buffer.assign(size_t(p.bufferBytes), 0);
        std::copy(datagram.begin(), datagram.end(), buffer.begin());
        const auto before = link.counters().framesCompleted.load() +
                            link.counters().visibleImagesCompleted.load();
        deliver(link, port, buffer.data(), int(datagram.size()));
        pass = before != link.counters().framesCompleted.load() +
                             link.counters().visibleImagesCompleted.load();
      }
      if (pass) {
        fuzzsupport::RunUnitPasses(unit);
        if (mirrored) mirror.LiveThreadProc();
        ++passes;
      }
    }
    fuzzsupport::RunUnitPasses(unit);
    if (mirrored) mirror.LiveThreadProc();
  }
  g_pViewRecord = nullptr;
  // What the passes handed to the UI thread went with the units.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
