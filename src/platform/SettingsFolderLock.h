#pragma once

#include <QString>

// One running program per settings folder: two copies on the same folder
// would write over each other's settings and event list, and each would
// drive the same PLC module. The folder is locked by the kernel (flock on
// the folder itself, which needs no right to write there, so a read-only
// folder works too); the lock goes with the process however it ends, a
// kill -9 included, and is never handed to a program it starts.
//
// A file system that does not lock folders (NFS) gets a lock file,
// "YRALumet.lock", in the folder instead. Where neither can be had the
// program runs unguarded: state() says NotLockable.
class SettingsFolderLock {
 public:
  enum class State {
    Held,        // this process has the folder
    InUse,       // another process has it
    NotLockable  // neither the folder nor a lock file in it could be locked
  };

  explicit SettingsFolderLock(const QString& folder);
  ~SettingsFolderLock();  // lets the folder go
  SettingsFolderLock(const SettingsFolderLock&) = delete;
  SettingsFolderLock& operator=(const SettingsFolderLock&) = delete;

  State state() const { return state_; }
  // Why the folder could not be locked (NotLockable), for the log.
  const QString& failure() const { return failure_; }

 private:
  State lock(int fd);

  int fd_ = -1;
  State state_ = State::NotLockable;
  QString failure_;
};
