/*
 * Takes the lock in the constructor, first on the folder's own descriptor and, only when that
 * comes back NotLockable, on a lock file inside it. fd_ carries the lock, so it stays open until
 * the destructor closes it.
 */
#include "platform/SettingsFolderLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SettingsFolderLock::SettingsFolderLock(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  fd_ = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    failure_ = QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  state_ = lock(fd_);
  if (state_ != State::NotLockable) return;
  // NFS locks only what is open for writing: a file of its own then.
  ::close(fd_);
  const QByteArray file = path + "/YRALumet.lock";
  fd_ = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    failure_ += QStringLiteral("; lock file: ") + QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  state_ = lock(fd_);
}

SettingsFolderLock::~SettingsFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

SettingsFolderLock::State SettingsFolderLock::lock(int fd) {
  int rc;
  do {
    // LOCK_NB makes a folder held elsewhere fail at once with EWOULDBLOCK instead of waiting for
    // it.
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return State::Held;
  if (errno == EWOULDBLOCK) return State::InUse;
  // After a second failure the text holds both errors, the folder's first.
  if (!failure_.isEmpty()) failure_ += QStringLiteral("; ");
  failure_ += QString::fromLocal8Bit(std::strerror(errno));
  return State::NotLockable;
}
