// The unit's two timers: the 66 ms tick and the 60 s database tick.
#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"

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
  // Manual range, drawing, alarm actions and SMS come with the tick's
  // alarm-action work; until then the tick only watches and wakes.
}

void CDlgLive::LogRoiTemperatures() {
  // The database write and its snapshots come with the database link.
}
