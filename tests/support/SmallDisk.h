#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A file system of its own with little room (tmpfs), mounted on a fresh
// temporary folder while the object lives, for tests of what a full disk does
// to the files being written on it. Mounting needs root (as CI runs) or the
// mount right; where it is refused, mounted() is false and refusal() says why,
// for the test to skip with.
class SmallDisk {
 public:
  // `inodes` above 0 also limits the files and folders it can hold.
  explicit SmallDisk(long long bytes, long long inodes = 0);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const QString& refusal() const { return refusal_; }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

  // Takes all the room that is left with a filler file (true when the disk
  // is then full), and gives it back.
  bool fill();
  void free();
  // Takes every inode that is left with empty files (true when no file or
  // folder can be made any more), and gives them back.
  bool fillInodes();
  void freeInodes();

 private:
  QTemporaryDir dir_;
  bool mounted_ = false;
  QString refusal_;
  int inodeFillers_ = 0;
};

}  // namespace testsupport
