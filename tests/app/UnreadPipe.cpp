/*
 * Wraps both ends of a pipe and asks the kernel for its size and fill level, so no byte count is
 * kept here.
 */
#include "UnreadPipe.h"

#include "TestSupport.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

UnreadPipe::UnreadPipe() {
  int fds[2];
  // On failure both ends stay -1, which ok() reports and the destructor skips.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  read_ = fds[0];
  write_ = fds[1];
  ::fcntl(write_, F_SETPIPE_SZ, 4096);
}

UnreadPipe::~UnreadPipe() {
  if (read_ >= 0) ::close(read_);
  if (write_ >= 0) ::close(write_);
}

bool UnreadPipe::fill() {
  testsupport::fillToTheBrim(write_);
  return waiting() == capacity();
}

int UnreadPipe::capacity() const { return ::fcntl(write_, F_GETPIPE_SZ); }

int UnreadPipe::waiting() const {
  int bytes = -1;
  ::ioctl(read_, FIONREAD, &bytes);
  return bytes;
}
