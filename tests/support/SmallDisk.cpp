/*
 * Mounts a size-limited tmpfs over a fresh temporary folder and uses up its bytes or its inodes on
 * request, so that writes there meet ENOSPC. The constructor either mounts or records a refusal,
 * and without a mount both fill calls return false at once. Filler files lie on the mount itself,
 * and the destructor detaches it before the folder member is removed.
 */
#include "SmallDisk.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

namespace {
const char kFiller[] = ".filler";
}

SmallDisk::SmallDisk(long long bytes, long long inodes) {
  if (!dir_.isValid()) {
    refusal_ = QStringLiteral("no temporary folder to mount on");
    return;
  }
  // 65536 bytes and 8 inodes give "size=65536,mode=0700,nr_inodes=8".
  QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
  if (inodes > 0) options += ",nr_inodes=" + QByteArray::number(inodes);
  if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
              options.constData()) != 0) {
    refusal_ = QStringLiteral("mounting a small tmpfs was refused (%1); it needs root")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  // Detached, so that a file some writer still holds open cannot keep it.
  if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool SmallDisk::fill() {
  if (!mounted_) return false;
  const int fd = ::open(QFile::encodeName(file(kFiller)).constData(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::vector<char> block(4096, '\x55');
  // Whole pages first, then what is left of the last one byte by byte.
  for (size_t step : {block.size(), size_t(1)}) {
    for (;;) {
      const ssize_t n = ::write(fd, block.data(), step);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }
  // Read before close(), which may overwrite errno.
  const bool full = errno == ENOSPC;
  ::close(fd);
  return full;
}

void SmallDisk::free() { QFile::remove(file(kFiller)); }

namespace {
QString inodeFiller(int n) { return QStringLiteral(".inode%1").arg(n); }
}  // namespace

bool SmallDisk::fillInodes() {
  if (!mounted_) return false;
  for (;;) {
    const int fd = ::open(QFile::encodeName(file(inodeFiller(inodeFillers_))).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes a name already there end the loop with false, so only files made here are
    // counted.
    if (fd < 0) return errno == ENOSPC;
    ::close(fd);
    ++inodeFillers_;
  }
}

void SmallDisk::freeInodes() {
  // Counting down keeps the counter equal to the files left: from 3 it removes .inode2, .inode1,
  // then .inode0.
  for (; inodeFillers_ > 0; --inodeFillers_) QFile::remove(file(inodeFiller(inodeFillers_ - 1)));
}

}  // namespace testsupport
