#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace testsupport {

// Runs the Qt event loop until pred() holds or timeoutMs passes; returns pred().
// The timeout is only a guard against a hung peer, never a measurement.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Runs the event loop for about ms milliseconds (for letting queued work settle).
void pump(int ms);

// A temporary program folder: YRALUMET_HOME points at it while the object lives.
class ProgramHome {
 public:
  ProgramHome();
  ~ProgramHome();
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }
  void write(const QString& name, const QByteArray& bytes) const;

 private:
  QTemporaryDir dir_;
  QByteArray previous_;
  bool hadPrevious_ = false;
};

}  // namespace testsupport
