#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Auto-reset wake-up signal: set() marks one pending wake-up; any number of
// set() calls before the waiter takes it count once.
class WakeSignal {
 public:
  void set();
  // Blocks until the signal is set or `stop()` returns true (checked on every
  // wake). Returns true when woken by the signal, which is then cleared.
  bool wait(const std::function<bool()>& stop);
  void notifyAll() { cv_.notify_all(); }
  // Drops a wake-up nobody took (the one that stopped a busy worker).
  void clear();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool pending_ = false;
};

// A named worker that runs one pass per wake-up. Wake-ups that arrive during a
// pass merge into exactly one further pass. stop() clears the run flag, wakes
// the worker and joins it; a pass in progress finishes first. No exception
// leaves the thread: a pass that throws is abandoned and the worker waits for
// the next wake-up.
class WorkerThread {
 public:
  using Pass = std::function<void()>;

  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() { stop(); }

  // Starts the thread; `name` shows in debuggers (cut to 15 bytes).
  // Restarting a running worker stops it first.
  void start(std::string name, Pass pass);
  void wake() { signal_.set(); }
  void stop();
  bool running() const { return run_.load(); }
  // Passes completed since start (for tests and diagnostics).
  unsigned long passes() const { return passes_.load(); }

 private:
  void loop(const std::string& name);

  Pass pass_;
  WakeSignal signal_;
  std::atomic<bool> run_{false};
  std::atomic<unsigned long> passes_{0};
  std::thread thread_;
};
