#include "platform/WorkerThread.h"

#include <pthread.h>

void WakeSignal::set() {
  {
    std::lock_guard<std::mutex> lock(m_);
    pending_ = true;
  }
  cv_.notify_one();
}

void WakeSignal::clear() {
  std::lock_guard<std::mutex> lock(m_);
  pending_ = false;
}

bool WakeSignal::wait(const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [&] { return pending_ || stop(); });
  if (!pending_) return false;
  pending_ = false;
  return true;
}

void WorkerThread::start(std::string name, Pass pass) {
  stop();
  pass_ = std::move(pass);
  passes_ = 0;
  // A restarted worker waits for a new wake-up: the one that stopped the
  // previous thread in the middle of a pass must not run a pass now.
  signal_.clear();
  run_ = true;
  thread_ = std::thread([this, name = std::move(name)] { loop(name); });
}

void WorkerThread::stop() {
  if (!thread_.joinable()) return;
  run_ = false;
  signal_.set();
  thread_.join();
}

void WorkerThread::loop(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  while (run_.load()) {
    signal_.wait([this] { return !run_.load(); });
    if (!run_.load()) break;
    try {
      pass_();
    } catch (...) {
      // A failed pass is skipped; the next wake-up tries again.
    }
    ++passes_;
  }
}
