#include "platform/AtomicFile.h"

#include <QFile>

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WholeWrite.h"

namespace {

// The file a write to `path` lands in: symbolic links followed to their end,
// also to a target that does not exist yet (as an ordinary create would).
QByteArray finalTarget(const QByteArray& path) {
  QByteArray current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    QByteArray link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.constData(), link.data(), size_t(link.size()));
    if (n <= 0 || n >= link.size()) return current;
    link.truncate(n);
    if (!link.startsWith('/')) {
      const qsizetype slash = current.lastIndexOf('/');
      link = (slash < 0 ? QByteArray() : current.left(slash + 1)) + link;
    }
    current = link;
  }
  return current;
}

// The umask without changing it (umask() would, for a moment, for every thread).
mode_t currentUmask() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("Umask:")) return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
  }
  return 022;
}

// The rename reaches the disk only with its folder.
void syncFolderOf(const QByteArray& file) {
  const qsizetype slash = file.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : file.left(slash);
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
  const QByteArray target = finalTarget(QFile::encodeName(path));
  struct stat old {};
  const bool existed = ::stat(target.constData(), &old) == 0;
  QByteArray tmpl = target + ".XXXXXX";
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return false;
  bool ok = writeWhole(fd, bytes.constData(), size_t(bytes.size()), 0);
  if (existed) {
    // Owner first: a change of owner clears set-id bits that the mode restores.
    // Without the right to give the file away, the group may still be kept.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd, uid_t(-1), old.st_gid);
  }
  const mode_t mode = existed ? (old.st_mode & 07777) : (0666 & ~currentUmask());
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tmpl.constData(), target.constData()) == 0;
  if (!ok) {
    ::unlink(tmpl.constData());
    return false;
  }
  syncFolderOf(target);
  return true;
}
