#include "platform/IniSnapshot.h"

#include <sys/stat.h>
#include <time.h>

#include <QFile>
#include <QHash>
#include <mutex>

namespace {

struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const Stamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

bool stampOf(const QString& path, Stamp& stamp) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  stamp.changed = st.st_ctim;
  return true;
}

struct Entry {
  Stamp stamp;
  std::shared_ptr<const IniFile> document;
};

// A handful of files are read this way; tests make many temporary folders.
constexpr int kMaxEntries = 16;

// File times tick coarsely (a few milliseconds, whole seconds on some file
// systems): a file written within the last ticks could be written again with
// the same stamp. Only a file this much older than now is kept.
constexpr time_t kSettledSeconds = 2;

bool settled(const Stamp& stamp) {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  return stamp.modified.tv_sec + kSettledSeconds < now.tv_sec &&
         stamp.changed.tv_sec + kSettledSeconds < now.tv_sec;
}

}  // namespace

std::shared_ptr<const IniFile> iniSnapshot(const QString& path) {
  static std::mutex lock;
  static QHash<QString, Entry> cache;

  Stamp before;
  if (!stampOf(path, before)) return std::make_shared<const IniFile>(path);
  {
    std::lock_guard<std::mutex> hold(lock);
    const auto it = cache.constFind(path);
    if (it != cache.constEnd() && it->stamp == before) return it->document;
  }
  auto document = std::make_shared<const IniFile>(path);
  // A file replaced while it was read is not kept: the next call reads again.
  Stamp after;
  if (!stampOf(path, after) || !(after == before) || !settled(before)) return document;
  std::lock_guard<std::mutex> hold(lock);
  if (cache.size() >= kMaxEntries) cache.clear();
  cache.insert(path, Entry{before, document});
  return document;
}
