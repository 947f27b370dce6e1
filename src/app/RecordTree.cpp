#include "app/RecordTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "camera/RecordPath.h"

namespace recordtree {
namespace {

// Every step below works relative to an open folder handle and opens the next
// level with O_NOFOLLOW, so a symbolic link (or a folder swapped for one while
// we walk) is never entered, and nothing outside the root can be reached.
class DirHandle {
 public:
  DirHandle() = default;
  explicit DirHandle(int fd) : fd_(fd) {}
  DirHandle(DirHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DirHandle& operator=(DirHandle&&) = delete;
  DirHandle(const DirHandle&) = delete;
  ~DirHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  static DirHandle openRoot(const QString& path) {
    return DirHandle(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  DirHandle openChild(const std::string& name) const {
    return DirHandle(::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }

 private:
  int fd_ = -1;
};

struct Entry {
  std::string name;
  bool isRealFolder = false;  // a folder, not a link to one
};

std::vector<Entry> listEntries(const DirHandle& dir) {
  std::vector<Entry> entries;
  const int fd = ::dup(dir.fd());
  if (fd < 0) return entries;
  DIR* stream = ::fdopendir(fd);
  if (!stream) {
    ::close(fd);
    return entries;
  }
  ::rewinddir(stream);
  while (const dirent* e = ::readdir(stream)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const bool folder =
        ::fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    entries.push_back({name, folder});
  }
  ::closedir(stream);
  return entries;
}

QString qName(const Entry& e) { return QFile::decodeName(e.name.c_str()); }

void removeIfEmpty(const DirHandle& parent, const std::string& name) {
  ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR);  // fails harmlessly when not empty
}

// Deletes the whole content of a kind folder. A link inside is removed as a
// link; what it points to is left alone.
void eraseContent(const DirHandle& dir, const KeepGoing& keepGoing) {
  for (const Entry& e : listEntries(dir)) {
    if (!keepGoing()) return;
    if (e.isRealFolder) {
      const DirHandle child = dir.openChild(e.name);
      if (child.valid()) eraseContent(child, keepGoing);
      removeIfEmpty(dir, e.name);
    } else {
      ::unlinkat(dir.fd(), e.name.c_str(), 0);
    }
  }
}

bool isKindName(const QString& name) { return name == kAlways || name == kEvent || name == kUser; }

// Walks root / day / camera / kind and hands each kind folder to onKind; then
// removes camera and day folders left empty. The root itself always stays.
// Abandoned between camera folders once keepGoing() says so.
template <typename OnKind>
void walkTree(const QString& root, const QStringList& sparedDays, const KeepGoing& keepGoing,
              OnKind onKind) {
  const QString prefix = normalisedRoot(root);
  if (prefix.isEmpty()) return;
  const DirHandle rootDir = DirHandle::openRoot(prefix);
  if (!rootDir.valid()) return;
  for (const Entry& day : listEntries(rootDir)) {
    const QString dayName = qName(day);
    if (!day.isRealFolder || !isDayFolderName(dayName) || sparedDays.contains(dayName)) continue;
    const DirHandle dayDir = rootDir.openChild(day.name);
    if (!dayDir.valid()) continue;
    for (const Entry& cam : listEntries(dayDir)) {
      if (!keepGoing()) return;
      if (!cam.isRealFolder || !isCameraFolderName(qName(cam))) continue;
      const DirHandle camDir = dayDir.openChild(cam.name);
      if (!camDir.valid()) continue;
      for (const Entry& kind : listEntries(camDir)) {
        const QString kindName = qName(kind);
        if (!kind.isRealFolder || !isKindName(kindName)) continue;
        onKind(camDir, kind, kindName);
        removeIfEmpty(camDir, kind.name);
      }
      removeIfEmpty(dayDir, cam.name);
    }
    removeIfEmpty(rootDir, day.name);
  }
}

void makeFolder(const DirHandle& parent, const char* name) {
  ::mkdirat(parent.fd(), name, 0777);  // an existing folder is fine
}

}  // namespace

QString normalisedRoot(const QString& root) { return recordpath::normalisedRoot(root); }

bool isDayFolderName(const QString& name) {
  if (name.size() != 8) return false;
  for (const QChar c : name) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

bool isCameraFolderName(const QString& name) {
  if (!name.startsWith(QLatin1String("CAM")) || name.size() < 4 || name.size() > 6) return false;
  const QString digits = name.mid(3);
  if (digits.front() == QLatin1Char('0')) return false;
  for (const QChar c : digits) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  const int n = digits.toInt();
  return n >= 1 && n <= kCameraCount;
}

void CreateRecordFolders(const QString& root, const QString& date, int cameraCount) {
  const QString prefix = normalisedRoot(root);
  if (prefix.isEmpty()) return;
  QDir().mkpath(prefix);
  if (!isDayFolderName(date)) return;
  const DirHandle rootDir = DirHandle::openRoot(prefix);
  if (!rootDir.valid()) return;
  const std::string day = QFile::encodeName(date).toStdString();
  makeFolder(rootDir, day.c_str());
  const DirHandle dayDir = rootDir.openChild(day);
  if (!dayDir.valid()) return;
  for (int k = 1; k <= cameraCount; ++k) {
    const std::string cam = "CAM" + std::to_string(k);
    makeFolder(dayDir, cam.c_str());
    const DirHandle camDir = dayDir.openChild(cam);
    if (!camDir.valid()) continue;
    makeFolder(camDir, "ALWAYS");
    makeFolder(camDir, "EVENT");
    makeFolder(camDir, "USER");
  }
}

void removeEmptyFolders(const QString& root, const QStringList& sparedDays,
                        const KeepGoing& keepGoing) {
  walkTree(root, sparedDays, keepGoing, [](const DirHandle&, const Entry&, const QString&) {});
}

void eraseRecordings(const QString& root, const QStringList& kinds, const QStringList& sparedDays,
                     const KeepGoing& keepGoing) {
  walkTree(root, sparedDays, keepGoing,
           [&](const DirHandle& camDir, const Entry& kind, const QString& kindName) {
             if (!kinds.contains(kindName)) return;
             const DirHandle kindDir = camDir.openChild(kind.name);
             if (kindDir.valid()) eraseContent(kindDir, keepGoing);
           });
}

}  // namespace recordtree
