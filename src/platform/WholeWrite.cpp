/*
 * Repeats pwrite, moving pointer, count and offset on by what was taken; a result of 0 ends it as
 * a failure.
 */
#include "platform/WholeWrite.h"

#include <unistd.h>
#include <cerrno>

bool writeWhole(int fd, const void* data, size_t bytes, off_t offset) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t n = ::pwrite(fd, p, bytes, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= size_t(n);
    offset += n;
  }
  return true;
}
