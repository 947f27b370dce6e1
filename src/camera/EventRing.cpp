#include "camera/EventRing.h"

#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"
#include "platform/IniFile.h"
#include "platform/TextNumber.h"

void WriteEventLog(int cameraIndex, const QString& name, const QString& date, const QString& time,
                   const QString& path, int roi, float temperature) {
  ViewRecord* view = g_pViewRecord;
  // Paths not set yet: never write beside the working folder.
  if (!view || view->m_strIniPath.isEmpty() || view->m_strEventPath.isEmpty()) return;
  int k = view->m_nEventCnt;
  // A settings file may hold 100 (a full ring) or anything else: never write
  // outside the ring.
  if (k < 0 || k >= eventring::kEntries) k = 0;

  writeProfileString(view->m_strIniPath, u"SET", u"EVENTCNT", QString::number(k + 1));

  IniFile ring(view->m_strEventPath);
  const QString section = QStringLiteral("EVENT") + QString::number(k);
  ring.setValue(section, u"CAM", QString::number(cameraIndex));
  ring.setValue(section, u"NAME", name);
  ring.setValue(section, u"DATE", date);
  ring.setValue(section, u"TIME", time);
  ring.setValue(section, u"PATH", path);
  ring.setValue(section, u"ROI", QString::number(roi));
  ring.setValue(section, u"TEMP", textnum::fixed(temperature, 1));
  ring.save();

  ++k;
  view->m_nEventCnt = k >= eventring::kEntries ? 0 : k;
}

bool WritePendingEventLog(CDlgLive& unit) {
  int camera = 0;
  QString name, date, time, path;
  int roi = 0;
  float temperature = 0.0f;
  {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    if (!unit.m_bEventLogPending) return false;
    unit.m_bEventLogPending = 0;
    unit.m_strInfoPath = unit.m_strRecordPath + QStringLiteral(".ini");
    camera = unit.m_nCamIndex;
    name = unit.m_strPos;
    date = unit.m_strRecordDate;
    time = unit.m_strRecordBase;
    path = unit.m_strRecordPath;
    roi = unit.m_nAlarmRoi;
    temperature = unit.m_fAlarmTemp;
  }
  WriteEventLog(camera, name, date, time, path, roi, temperature);
  return true;
}
