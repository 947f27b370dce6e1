/*
 * Defines the program-wide record pointer, fills the paths and guards the texts shared between
 * threads. Shared values cross by copy: each accessor locks just for its own copy, with one mutex
 * for the record root and another for the clock names.
 */
#include "camera/ViewRecord.h"

ViewRecord* g_pViewRecord = nullptr;

void ViewRecord::initPaths(const QString& programFolder) {
  m_strProgramFolder = programFolder;
  const QString base = programFolder + u'/';
  m_strIniPath = base + QStringLiteral("YRALumet.ini");
  m_strRoiPath = base + QStringLiteral("YRALumetRoi.ini");
  m_strEventPath = base + QStringLiteral("Event.ini");
  m_strKestovPath = base + QStringLiteral("Kestov.exe");
  m_strManualPath = base + QStringLiteral("Manual.pdf");
  m_strVazedPath = base + QStringLiteral("VAZED.exe");
  m_strReportPath = base + QStringLiteral("Report.xlsx");
  m_strAlarmWav = base + QStringLiteral("Alarm.wav");
  m_strAlarm2Wav = base + QStringLiteral("Alarm2.wav");
  // Must follow the storing of the folder, from which the default root is built; it replaces any
  // root set earlier.
  setRecordRoot(defaultRecordRoot());
}

QString ViewRecord::defaultRecordRoot() const {
  // An empty folder gives an empty prefix, not the file system's root "/".
  return m_strProgramFolder.isEmpty() ? QString() : m_strProgramFolder + u'/';
}

QString ViewRecord::recordRoot() const {
  std::lock_guard<std::mutex> hold(m_rootLock);
  return m_strRecordRoot;
}

void ViewRecord::setRecordRoot(const QString& root) {
  std::lock_guard<std::mutex> hold(m_rootLock);
  m_strRecordRoot = root;
}

void ViewRecord::setDateTimeNames(const DateTimeNames& names) {
  std::lock_guard<std::mutex> hold(m_namesLock);
  m_names = names;
}

DateTimeNames ViewRecord::dateTimeNames() const {
  std::lock_guard<std::mutex> hold(m_namesLock);
  return m_names;
}
