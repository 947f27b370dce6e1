#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>

// Whether the recorders' files are being written, over all cameras, so that
// the operator hears once when recordings stop being written and once when
// they are written again, however many cameras and passes meet the fault.
//
// Each recorder that is recording reports every pass: written (every file of
// its segment is there and took the pass's frame) or not. A recorder that
// cannot write tries again on each pass, so a fault that lasts keeps being
// reported; the recordings count as written again only once a pass writes
// after a whole hold without any failure, so that a disk on the edge of full
// does not bring a pair of notices on every other pass.
//
// Any thread (the units' workers); the lock is held only for the few fields.
class RecordingHealth {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kResumeHold{2000};
  enum class Change { None, Failing, Resumed };

  // One recorder's pass. Failing on the first failure after the recordings
  // were written (or ever), Resumed on the first written pass a hold after
  // the last failure; None otherwise.
  Change report(bool written, Clock::time_point now = Clock::now());
  bool failing() const { return failing_.load(std::memory_order_acquire); }
  // Tests shorten it; the default suits the camera tick.
  void setResumeHold(std::chrono::milliseconds hold);

 private:
  std::mutex lock_;
  std::atomic<bool> failing_{false};
  Clock::time_point lastFailure_{};
  std::chrono::milliseconds hold_ = kResumeHold;
};
