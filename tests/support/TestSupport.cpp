#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace testsupport {

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

void pump(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

ProgramHome::ProgramHome() {
  hadPrevious_ = qEnvironmentVariableIsSet("YRALUMET_HOME");
  previous_ = qgetenv("YRALUMET_HOME");
  qputenv("YRALUMET_HOME", dir_.path().toUtf8());
}

ProgramHome::~ProgramHome() {
  if (hadPrevious_)
    qputenv("YRALUMET_HOME", previous_);
  else
    qunsetenv("YRALUMET_HOME");
}

void ProgramHome::write(const QString& name, const QByteArray& bytes) const {
  QFile f(file(name));
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

}  // namespace testsupport
