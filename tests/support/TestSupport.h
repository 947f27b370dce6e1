#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <functional>

namespace testsupport {

// Runs the Qt event loop until pred() holds or timeoutMs passes; returns pred().
// The timeout is only a guard against a hung peer, never a measurement.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Runs the event loop for about ms milliseconds (for letting queued work settle).
void pump(int ms);

// Runs `work` in a child process that may take at most `budgetBytes` of
// memory beyond what the test process holds, and at most `cpuSeconds` of
// processor time; true when work() returned true within both. A child that
// runs out of either fails (its allocation throws, or the system ends it).
// Under AddressSanitizer the memory ceiling is left out (its own allocator
// maps far more than it uses); the time bound stays.
bool runBounded(const std::function<bool()>& work, long long budgetBytes, int cpuSeconds = 60);

// Fills the pipe or stream socket that `writeEnd` writes to until not one
// byte more fits, as a reader that has stopped reading leaves it, without
// changing the mode of `writeEnd` (a pipe is filled through a non-blocking
// descriptor of its own). Returns the bytes put in.
qsizetype fillToTheBrim(int writeEnd);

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

// While it lives, this thread is held to the file permissions even when it
// runs as root (the tests run as root in CI): an unreadable file or a
// read-only folder then fails as it does for the operator's account.
class WithoutFileRights {
 public:
  WithoutFileRights();
  ~WithoutFileRights();
  WithoutFileRights(const WithoutFileRights&) = delete;
  WithoutFileRights& operator=(const WithoutFileRights&) = delete;

 private:
  unsigned effective_[2] = {0, 0};
  bool changed_ = false;
};

// While it lives, files this process writes may grow to `bytes` at most and a
// longer write fails (as on a full disk) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // False when the limit could not be set.
  bool ok() const { return ok_; }

 private:
  unsigned long long oldCurrent_ = 0;
  void (*oldHandler_)(int) = nullptr;
  bool ok_ = false;
};

// A loopback TCP port held for a program that the test starts: bound, with
// the address reusable, but not listening. No other program is given the
// port while it is held, and the program started, which binds its listening
// socket the same way (as Qt's server does), can still take it. 0 when no
// port could be had.
class HeldPort {
 public:
  HeldPort();
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  quint16 port() const { return port_; }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
};

}  // namespace testsupport
