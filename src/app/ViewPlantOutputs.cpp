// The view's per-second plant outputs and the measuring cycles they drive.
#include <mutex>

#include "app/CYRALumetView.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/SiemensStatusFrame.h"
#include "links/CClientSock.h"
#include "links/CSeverSock2.h"
#include "links/InputLineMessage.h"
#include "links/MeterLine.h"
#include "links/PlantAlarmState.h"
#include "links/SignalSender.h"
#include "links/TowerLamp.h"

int g_nMeterChannel = 0;

namespace {

// A PLC connection whose module has not answered for longer is rebuilt: the
// module reset it, hung (its system may still take frames), or its host is
// gone. Frames go out every second and a module answers each, so a healthy
// one is never silent that long.
constexpr int kPlcSilentSeconds = 30;
constexpr int kLineSilentSeconds = 6;  // rebuilt once silent for this long
constexpr int kMeterChannels = 4;

std::vector<PlantCamera> plantCameras(const ViewRecord& view) {
  std::vector<PlantCamera> cameras(static_cast<size_t>(view.m_nCameraCount));
  for (int i = 0; i < view.m_nCameraCount; ++i) {
    CDlgLive* unit = view.m_pLive[i];
    if (!unit) continue;
    std::lock_guard<std::mutex> hold(unit->m_lock);
    cameras[static_cast<size_t>(i)] = {unit->m_bConnected != 0, unit->m_nAlarmLevel.load(),
                                       unit->m_nDO};
  }
  return cameras;
}

}  // namespace

void CYRALumetView::runPlantOutputs() {
  const std::vector<PlantCamera> cameras = plantCameras(*this);

  if (m_bTowerUse) {
    for (PlantAlarmState state : PlantAlarmStates(cameras))
      ShowPlantAlarmState(state, m_pLamp.get(), m_pSignal.get());
  }

  if (m_bPlcUse) {
    if (const std::optional<int> coil = PlcDangerCoil(cameras))
      PlcWriteCoil(true, *coil);
    else
      PlcWriteCoil(false, 0);
    if (++m_nPlcSilence > kPlcSilentSeconds) {
      m_nPlcSilence = 0;
      connectPlc(true);
    }
  }

  if (m_nMeterPort != 0 && m_ComPort.isOpen()) {
    const int g = g_nMeterChannel;
    if (CDlgLive* unit = m_pLive[g]) {
      float maximum = 0.0f;
      bool connected = false;
      {
        std::lock_guard<std::mutex> hold(unit->m_lock);
        connected = unit->m_bConnected != 0;
        maximum = unit->m_fMax;
      }
      if (connected) m_ComPort.WriteText(MeterLine(g, maximum));
    }
    g_nMeterChannel = (g + 1) % kMeterChannels;
  }

  if (m_bSiemensUse) {
    const SiemensLineData::Settings settings{m_nSiemensDelay, m_nSiemensInterval,
                                             m_nSiemensCount};
    m_SiemensLine.Tick(
        settings,
        [this](int k) -> std::optional<SiemensLineData::Sample> {
          CDlgLive* unit = m_pLive[k];
          if (!unit) return std::nullopt;
          std::lock_guard<std::mutex> hold(unit->m_lock);
          if (!unit->m_pLink) return std::nullopt;
          return SiemensLineData::Sample{unit->m_fRoiAvg[0],
                                         unit->m_pLink->results().maxTemperature};
        },
        [this](int k) { SendSiemensFrame(k); });

    if (++m_nLineSilence >= kLineSilentSeconds) {
      m_pLineClient = nullptr;
      delete m_pServer2;  // closes its client
      m_pServer2 = nullptr;
      startLineServer();
      m_nLineSilence = 0;
    }
  }
}

void CYRALumetView::SendSiemensFrame(int line) {
  // Nothing is queued on a connection still being made.
  if (!m_pSiemensClient || m_pSiemensClient->state() != QAbstractSocket::ConnectedState) return;
  m_pSiemensClient->write(SiemensStatusFrameBytes(m_SiemensLine, SiemensCamerasOf(*this), line));
  SetLineStatus(QString());
}

void CYRALumetView::ReadInputLine() {
  if (!m_pLineClient) return;
  // Read as the device's messages come, at most a message buffer at a time
  // and a bounded number of them a turn; what stays behind gets no further
  // notice, so it is asked for on a later turn.
  const QPointer<CClientSock> client = m_pLineClient;
  qint64 taken = 0;
  for (int reads = 0; m_pLineClient && m_pLineClient->bytesAvailable() > 0; ++reads) {
    if (reads == inputline::kReadsPerTurn) {
      m_pLineClient->ReadLater();
      break;
    }
    const QByteArray read = m_pLineClient->read(inputline::kReadBytes);
    if (read.isEmpty()) break;
    taken += read.size();
    const uint8_t lines = inputline::Triggers(read);
    for (int k = 0; k < inputline::kLines; ++k)
      if (lines & (1u << k)) m_SiemensLine.Trigger(k);
    SetLineStatus(inputline::StatusText(read));
    m_nLineSilence = 0;
  }
  if (client) client->noteTurnRead(taken);
}
