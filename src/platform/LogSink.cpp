#include "platform/LogSink.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor of its own on what `fd` refers to, in non-blocking mode:
// opening /proc/self/fd/N gives a pipe or a terminal a new open file
// description, whose flags are this sink's alone. -1 when that is refused.
int reopenNonBlocking(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// The SIGPIPE that a write to a pipe without a reader raised against this
// thread, which keeps it blocked (see LogWriter): taken, so that it is never
// delivered.
void takePendingSigpipe() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  const timespec now{0, 0};
  while (::sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
  }
}

}  // namespace

LogSink::LogSink(int fd) {
  // Made first: stop() must find it whatever the descriptor turns out to be.
  if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe_[0] = stopPipe_[1] = -1;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return;  // nothing to write to
  if (S_ISSOCK(st.st_mode)) {
    mode_ = Mode::Socket;
  } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    fd_ = reopenNonBlocking(fd);
    if (fd_ >= 0) {
      mode_ = Mode::NonBlocking;
      return;
    }
  }
  // A copy, so that the caller's descriptor may close while a thread that
  // was left behind still holds this one.
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

LogSink::~LogSink() {
  end();
  for (int& end : stopPipe_)
    if (end >= 0) ::close(end);
}

void LogSink::stop() {
  stopped_ = true;
  if (stopPipe_[1] < 0) return;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(stopPipe_[1], &byte, 1);
}

void LogSink::end() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LogSink::waitUntilWritable() {
  pollfd fds[2] = {{fd_, POLLOUT, 0}, {stopPipe_[0], POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || fds[1].revents != 0) return false;
    // An error or hang-up shows in the write that follows.
    return true;
  }
}

bool LogSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (fd_ < 0) return false;
    if (stopped_) return false;
    const ssize_t n = mode_ == Mode::Socket
                          ? ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                          : ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && mode_ != Mode::Blocking) {
      if (!waitUntilWritable()) return false;
      continue;
    }
    if (n < 0 && errno == EPIPE) takePendingSigpipe();
    end();
    return false;
  }
  return true;
}
