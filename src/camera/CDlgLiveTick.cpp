// The unit's two timers: the 66 ms tick and the 60 s database tick.
#include <algorithm>
#include <climits>

#include "camera/AlarmOutputs.h"
#include "camera/AlarmSmsText.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/DatabaseSnapshots.h"
#include "camera/EventRing.h"
#include "camera/RecordPath.h"
#include "camera/RoiStatistics.h"
#include "camera/SiemensAlarmFrame.h"
#include "camera/ViewRecord.h"
#include "platform/AlarmSound.h"

namespace {

// Seconds from the settings file as ticks; a huge value must not wrap into
// an at-once.
long long secondsAsTicks(int seconds) {
  return static_cast<long long>(seconds) * CDlgLive::kTicksPerSecond;
}

}  // namespace

void CDlgLive::OnTimer(int timerId) {
  if (timerId == 0)
    OnUnitTick();
  else if (timerId == 1)
    LogRoiTemperatures();
}

void CDlgLive::OnUnitTick() {
  // Single shot, re-armed at the end: ticks never overlap and a slow tick
  // stretches the period instead of piling up.
  m_tickTimer.stop();
  ++m_nTicksRun;
  TickWatchdog();
  TickActions();
  m_worker.wake();
  if (m_bTicking) m_tickTimer.start();
}

void CDlgLive::TickWatchdog() {
  const ViewRecord* view = g_pViewRecord;
  if (!view || m_nCamIndex < 0 || m_nCamIndex >= ViewRecord::kCameraCount) return;
  if (!view->m_bLink[m_nCamIndex] || m_nPort == 0 || m_strIP.isEmpty()) return;
  if (++m_nWatchdog <= kWatchdogTicks) return;
  m_bConnected = 0;
  m_nWatchdog = 0;
  Relink();
  // A relink connects nothing by itself; the camera's first event does.
  if (!m_bConnected) EmitGreyTitles();
}

void CDlgLive::TickActions() {
  ViewRecord* view = g_pViewRecord;
  if (!view) return;
  if (m_pLink && m_bConnected) {
    TickManualRange();
    if (AlarmOutputs* outputs = view->m_pAlarmOutputs) {
      if (m_nMainCell != -1) outputs->DrawCamera(m_nCamIndex);
      if (m_nSubCell != -1) outputs->DrawSubCamera(m_nCamIndex);
    }
    TickAlarmActions(*view);
  }
  // Whatever the alarm and link state: a pass that ran late may have started
  // a recording after this tick's alarm check, and its ring entry must not
  // wait for the next alarm (whose recording would take its place).
  if (m_bEventLogPending) WritePendingEventLog(*this);
  TickSms(*view);
}

void CDlgLive::TickManualRange() {
  if (m_bAuto != 0 || m_bManualPending != 1) return;
  // Once per link; the set-up window sends later changes itself.
  m_pLink->SetManualRange(m_fManualL, m_fManualH, true);
  m_bManualPending = 0;
}

void CDlgLive::TickAlarmActions(ViewRecord& view) {
  if (!m_bAlarmActive) {
    m_nSiemensCnt = 0;
    m_nSmsCnt = 0;
    m_nPopupCnt = kPopupIdle;
    return;
  }
  // A popup still open from an earlier alarm may lie under other windows:
  // a new alarm brings it to the front with its values, not only a closed one.
  const bool newAlarm = m_nPopupCnt == kPopupIdle;
  // An alarm that lasts for years must not wrap the count into a pause.
  if (m_nPopupCnt < INT_MAX) ++m_nPopupCnt;
  // A repeat of 0 or below would raise a closed popup again on the next tick:
  // it comes back after one second, the shortest repeat a file can ask for.
  if (m_nPopupCnt <= secondsAsTicks(std::max(int(view.m_nRealarm), 1))) return;
  if (!m_bPopupShown || newAlarm) RaisePopup(view);
  TickSound(view);
  TickSiemens(view);
}

void CDlgLive::RaisePopup(const ViewRecord& view) {
  int roi = 0;
  float temperature = 0.0f;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    roi = m_nAlarmRoi;
    temperature = m_fAlarmTemp;
  }
  m_bPopupShown = 1;
  if (m_pPopup) m_pPopup->Raise(m_nCamIndex, roi, temperature, m_nAlarmLevel);
  LogRoiTemperatures();
  if (view.m_bErrorView) m_bInstantRequest = 1;
}

void CDlgLive::TickSound(const ViewRecord& view) {
  if (m_nSoundCnt == 0) {
    // Delta-T and flame alarms are silent.
    const int level = m_nAlarmLevel;
    if (level == 1)
      playSound(view.m_strAlarmWav);
    else if (level == 2)
      playSound(view.m_strAlarm2Wav);
  }
  if (++m_nSoundCnt >= kSoundTicks) m_nSoundCnt = 0;
}

void CDlgLive::TickSiemens(ViewRecord& view) {
  if (!view.m_bSiemensUse) return;
  if (m_nSiemensCnt == 0 && view.m_pAlarmOutputs)
    view.m_pAlarmOutputs->SendSiemensAlarm(SiemensAlarmFrameBytes(SiemensCamerasOf(view)));
  // Without a connection the frame is lost but the count goes on.
  if (++m_nSiemensCnt >= kSiemensTicks) m_nSiemensCnt = 0;
}

void CDlgLive::TickSms(ViewRecord& view) {
  if (!m_bPopupShown || view.m_Sms.m_bSent) return;
  if (m_nSmsCnt < INT_MAX) ++m_nSmsCnt;
  if (m_nSmsCnt < secondsAsTicks(view.m_Sms.m_nMax)) return;
  float temperature = 0.0f;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    temperature = m_fAlarmTemp;
  }
  if (view.m_pAlarmOutputs) view.m_pAlarmOutputs->SendSms(AlarmSmsText(m_strPos, temperature));
  m_nSmsCnt = 0;
  // One for the whole program: no camera sends another until a popup closes.
  view.m_Sms.m_bSent = 1;
}

void CDlgLive::OnPopupClosed() {
  m_bPopupShown = 0;
  m_nPopupCnt = 0;
  m_nSoundCnt = 0;
  if (g_pViewRecord) g_pViewRecord->m_Sms.m_bSent = 0;
}

void CDlgLive::LogRoiTemperatures() {
  ViewRecord* view = g_pViewRecord;
  if (!view || !m_pLink || !view->m_Db.m_bUse || !view->m_Db.m_bConnected || !m_bConnected) return;
  AlarmOutputs::RoiTemperatures values{};
  bool snapshots = false;
  cv::Mat thermal, visible;
  std::array<RoiSetting, dbsnapshot::kRois> rois{};
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // -100 is "no frame yet"; nothing is stored until ROI 0 has a result.
    if (m_nRoiCnt <= 0 || !(m_fRoiMax[0] > 0.0f)) return;
    for (int k = 0; k < dbsnapshot::kRois; ++k) {
      values[static_cast<size_t>(3 * k)] = roistats::DatabaseValue(m_fRoiMax[k]);
      values[static_cast<size_t>(3 * k + 1)] = roistats::DatabaseValue(m_fRoiMin[k]);
      values[static_cast<size_t>(3 * k + 2)] = roistats::DatabaseValue(m_fRoiAvg[k]);
    }
    if (m_bDbSnapshotPending) {
      m_bDbSnapshotPending = 0;
      snapshots = true;
      // Copies, written after the lock is let go.
      thermal = m_matThermal.clone();
      visible = m_matVisible.clone();
      std::copy_n(m_pLink->rois().begin(), dbsnapshot::kRois, rois.begin());
    }
  }
  if (snapshots) {
    // No root yet: never write into whatever folder the process runs in.
    const QString root = recordpath::normalisedRoot(view->recordRoot());
    if (!root.isEmpty())
      SaveDatabaseSnapshots(root + QStringLiteral("cam") + QString::number(m_nCamIndex + 1),
                            thermal, visible, rois);
  }
  if (view->m_pAlarmOutputs) view->m_pAlarmOutputs->InsertTemperature(m_nCamIndex, values);
}
