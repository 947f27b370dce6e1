#include "platform/IniUpdate.h"

#include <QDebug>
#include <mutex>

#include "platform/IniFile.h"

bool updateIniFile(const QString& path, const std::function<void(IniFile&)>& change) {
  const char* failure = nullptr;
  {
    // Read, change and write as one step, so that two writers of this process
    // never both start from the same old content.
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    IniFile ini;
    if (!ini.load(path)) {
      failure = "settings file not read whole, left unchanged:";
    } else {
      const QString before = ini.text();
      change(ini);
      if (ini.text() != before && !ini.save()) failure = "settings file could not be written:";
    }
  }
  // Told once the lock is let go: a log may block, or run code that writes
  // settings too.
  if (failure) qWarning().noquote() << failure << path;
  return !failure;
}
