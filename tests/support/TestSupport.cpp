/*
 * Waits that keep the Qt event loop turning, a child process run under limits, and scoped objects
 * that set up a hostile or private environment for a test. Each scoped object that changes the
 * environment, rights or limits saves the old state in its constructor and puts it back in its
 * destructor, so nested ones of a kind must end in reverse order.
 */
#include "TestSupport.h"

#include "ProcessMemory.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

#include <fstream>
#include <string>

namespace testsupport {

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    // One more look, since the last round of events or the sleep may have made it true just as the
    // time ran out.
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents() returns at once when nothing is pending; without the sleep the loop would
    // spin.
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

bool runBounded(const std::function<bool()>& work, long long budgetBytes, int cpuSeconds) {
  const pid_t child = fork();
  if (child < 0) return false;
  // The limits are set in the child alone, so the test process keeps its own. What work() changes
  // in memory is lost with the child; only the exit code comes back.
  if (child == 0) {
    const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds)};
    setrlimit(RLIMIT_CPU, &cpu);
    limitDataGrowth(budgetBytes);
    bool ok = false;
    try {
      ok = work();
    } catch (...) {
      ok = false;
    }
    // Skips the exit handlers and static destructors copied from the test process.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  // A child ended by a signal, as at the CPU limit, has not exited normally and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ProgramHome::ProgramHome() {
  // qgetenv() gives an empty array for an unset and for an empty variable alike; the flag tells
  // them apart.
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

namespace {

// Bits 1, 2 and 3, so the mask is 14 and lies wholly in the first of the two 32-bit words.
constexpr unsigned kFileRights =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool capabilities(__user_cap_data_struct (&data)[2], bool set) {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

WithoutFileRights::WithoutFileRights() {
  __user_cap_data_struct data[2]{};
  if (!capabilities(data, false)) return;
  effective_[0] = data[0].effective;
  effective_[1] = data[1].effective;
  // Only the effective set loses the rights. They stay in the permitted set, from which the
  // destructor may raise them again.
  data[0].effective &= ~kFileRights;
  changed_ = capabilities(data, true);
}

WithoutFileRights::~WithoutFileRights() {
  if (!changed_) return;
  __user_cap_data_struct data[2]{};
  if (!capabilities(data, false)) return;
  data[0].effective = effective_[0];
  data[1].effective = effective_[1];
  capabilities(data, true);
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  oldCurrent_ = limit.rlim_cur;
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  // The hard limit stays as it was, so the soft one can be raised back without privilege.
  limit.rlim_cur = bytes;
  ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = rlim_t(oldCurrent_);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler_);
}

qsizetype fillToTheBrim(int writeEnd) {
  struct stat st {};
  if (::fstat(writeEnd, &st) != 0) return 0;
  const bool socket = S_ISSOCK(st.st_mode);
  int fd = writeEnd;
  if (!socket) {
    const std::string path = "/proc/self/fd/" + std::to_string(writeEnd);
    // Opening through /proc makes a new open file description with its own O_NONBLOCK; a dup()
    // would share the flag with the caller's end. Sockets cannot be opened this way and use
    // MSG_DONTWAIT instead.
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
  }
  auto put = [&](const char* bytes, size_t n) {
    return socket ? ::send(fd, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd, bytes, n);
  };
  qsizetype filled = 0;
  // A pipe takes a write this small whole or not at all, so with 300 bytes of room the chunk fails
  // and the single bytes fill the rest.
  const QByteArray chunk(512, '.');
  ssize_t n;
  while ((n = put(chunk.constData(), size_t(chunk.size()))) > 0) filled += n;
  while (put(".", 1) == 1) ++filled;
  if (fd != writeEnd) ::close(fd);
  return filled;
}

HeldPort::HeldPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The port stays 0 here, which lets the kernel choose one; getsockname() then tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port_ = ntohs(address.sin_port);
}

HeldPort::~HeldPort() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace testsupport
