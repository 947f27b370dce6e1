#include "camera/RecordingHealth.h"

RecordingHealth::Change RecordingHealth::report(bool written, Clock::time_point now) {
  // The common case, every pass of every recording camera, takes no lock.
  if (written && !failing()) return Change::None;
  std::lock_guard hold(lock_);
  if (!written) {
    // Workers read the clock before they take the lock: keep the latest.
    if (now > lastFailure_) lastFailure_ = now;
    if (failing_.exchange(true)) return Change::None;
    return Change::Failing;
  }
  if (!failing_.load() || now - lastFailure_ < hold_) return Change::None;
  failing_ = false;
  return Change::Resumed;
}

void RecordingHealth::setResumeHold(std::chrono::milliseconds hold) {
  std::lock_guard lock(lock_);
  hold_ = hold;
}
