#include "camera/EventRing.h"

#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"
#include "platform/IniFile.h"
#include "platform/IniUpdate.h"
#include "platform/MessageService.h"
#include "platform/TextNumber.h"
#include "platform/UiHandoff.h"

namespace eventring {

QString notSavedText(int language, const QString& path) {
  return language == 0
             ? QStringLiteral("The event list was not saved. Please check the file %1.").arg(path)
             : QStringLiteral("이벤트 목록이 저장되지 않았습니다. %1 파일을 확인해 주세요.")
                   .arg(path);
}

QString positionNotSavedText(int language, const QString& path) {
  return language == 0
             ? QStringLiteral(
                   "The event was saved in the event list, but the position of the next entry was "
                   "not saved in %1. At the next start the position is read from that file again, "
                   "so later events may overwrite older entries of the list. Please check the "
                   "file.")
                   .arg(path)
             : QStringLiteral(
                   "이벤트는 이벤트 목록에 저장되었지만 다음 항목의 위치가 %1 파일에 저장되지 "
                   "않았습니다. 다음 시작 때 위치를 이 파일에서 다시 읽으므로 이후 이벤트가 "
                   "이전 항목을 덮어쓸 수 있습니다. 파일을 확인해 주세요.")
                   .arg(path);
}

QString unreadableText(int language, const QString& path) {
  return language == 0
             ? QStringLiteral("The event list cannot be read. Please check the file %1.").arg(path)
             : QStringLiteral("이벤트 목록을 읽을 수 없습니다. %1 파일을 확인해 주세요.").arg(path);
}

}  // namespace eventring

namespace {

// Once for a fault that lasts: every later event would otherwise bring the
// same box. A fault of the other kind is told: the row's text says what was
// lost.
void tellNotSaved(ViewRecord& view, const QString& text) {
  if (view.m_strEventRingFaultTold == text) return;
  view.m_strEventRingFaultTold = text;
  // From the queue: the tick that found the fault goes on at once.
  const Notice notice{eventring::kNoticeTopic, text, true, view.m_nLang};
  postToUi([notice] { notify(notice); });
}

}  // namespace

void WriteEventLog(int cameraIndex, const QString& name, const QString& date, const QString& time,
                   const QString& path, int roi, float temperature) {
  ViewRecord* view = g_pViewRecord;
  // Paths not set yet: never write beside the working folder.
  if (!view || view->m_strIniPath.isEmpty() || view->m_strEventPath.isEmpty()) return;
  int k = view->m_nEventCnt;
  // A settings file may hold 100 (a full ring) or anything else: never write
  // outside the ring.
  if (k < 0 || k >= eventring::kEntries) k = 0;

  const QString section = QStringLiteral("EVENT") + QString::number(k);
  const bool saved = updateIniFile(view->m_strEventPath, [&](IniFile& ring) {
    ring.setValue(section, u"CAM", QString::number(cameraIndex));
    ring.setValue(section, u"NAME", name);
    ring.setValue(section, u"DATE", date);
    ring.setValue(section, u"TIME", time);
    ring.setValue(section, u"PATH", path);
    ring.setValue(section, u"ROI", QString::number(roi));
    ring.setValue(section, u"TEMP", textnum::fixed(temperature, 1));
  });
  // A ring file that was not read whole is refused there, never replaced.
  if (!saved)
    return tellNotSaved(*view, eventring::notSavedText(view->m_nLang, view->m_strEventPath));

  // The entry is in the ring: the position moves on even when the settings
  // file does not take it, so that the review of this run lists it.
  if (writeProfileString(view->m_strIniPath, u"SET", u"EVENTCNT", QString::number(k + 1)))
    view->m_strEventRingFaultTold.clear();
  else
    tellNotSaved(*view, eventring::positionNotSavedText(view->m_nLang, view->m_strIniPath));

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
