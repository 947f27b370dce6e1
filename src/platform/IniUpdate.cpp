#include "platform/IniUpdate.h"

#include <QDebug>
#include <mutex>

#include "platform/IniFile.h"

bool updateIniFile(const QString& path, const std::function<void(IniFile&)>& change) {
  // Read, change and write as one step, so that two writers of this process
  // never both start from the same old content.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  IniFile ini;
  if (!ini.load(path)) {
    qWarning().noquote() << "settings file not read whole, left unchanged:" << path;
    return false;
  }
  const QString before = ini.text();
  change(ini);
  if (ini.text() == before) return true;
  if (!ini.save()) {
    qWarning().noquote() << "settings file could not be written:" << path;
    return false;
  }
  return true;
}
