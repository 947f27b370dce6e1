#include "links/SignalSender.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "links/SignalDevice.h"

namespace {

bool isPattern(const SignalSender::State& state) {
  return !state.empty() && state.front().command == 'E';
}

}  // namespace

// What the owner and the thread share; the thread keeps its own reference.
struct SignalSender::Shared {
  explicit Shared(std::unique_ptr<SignalDevice> d) : device(std::move(d)) {}

  void start(const std::shared_ptr<Shared>& self);
  void run();

  std::unique_ptr<SignalDevice> device;  // the thread's once it runs
  std::mutex lock;
  std::condition_variable wake;     // something to write, or the end
  std::condition_variable written;  // all that waited is written
  std::deque<State> waiting;
  bool writing = false;
  bool closed = false;  // off was asked for: nothing more is taken
  bool ending = false;  // the thread ends once nothing waits
  bool started = false;
};

// Under the lock. Started with the first report: a view whose device never
// gets one keeps no thread for it.
void SignalSender::Shared::start(const std::shared_ptr<Shared>& self) {
  if (started) return;
  started = true;
  std::thread([self] {
    pthread_setname_np(pthread_self(), "signal");
    self->run();
  }).detach();
}

void SignalSender::Shared::run() {
  std::unique_lock hold(lock);
  for (;;) {
    wake.wait(hold, [this] { return !waiting.empty() || ending; });
    if (waiting.empty()) break;
    const State state = std::move(waiting.front());
    waiting.pop_front();
    writing = true;
    hold.unlock();
    try {
      for (const Command& c : state)
        device->SendSignalCommand(SignalDevice::kProductId, c.command, c.params[0], c.params[1],
                                  c.params[2], c.params[3], c.params[4]);
    } catch (...) {
      // A state that fails is skipped; the next one is tried.
    }
    hold.lock();
    writing = false;
    if (waiting.empty()) written.notify_all();
  }
}

SignalSender::SignalSender(std::unique_ptr<SignalDevice> device)
    : shared_(std::make_shared<Shared>(std::move(device))) {}

SignalSender::~SignalSender() {
  std::lock_guard hold(shared_->lock);
  shared_->waiting.clear();
  shared_->ending = true;
  shared_->wake.notify_all();
}

void SignalSender::send(State state) { enqueue(std::move(state), true); }

void SignalSender::SignalDeviceOn() { enqueue({Command{'G', {1, 0, 0, 0, 0}}}, false); }

void SignalSender::SignalDeviceOff() {
  Shared& s = *shared_;
  std::unique_lock hold(s.lock);
  if (s.closed || !s.device) return;
  s.closed = true;
  s.waiting.clear();
  s.waiting.push_back({Command{'G', {0, 0, 0, 0, 0}}});
  s.start(shared_);
  s.wake.notify_one();
  s.written.wait_for(hold, std::chrono::milliseconds(kOffWaitMs),
                     [&s] { return s.waiting.empty() && !s.writing; });
  // Off is the last report: the thread ends after it, now or whenever a
  // hanging write lets it get there.
  s.ending = true;
  s.wake.notify_all();
}

bool SignalSender::idle() const {
  std::lock_guard hold(shared_->lock);
  return shared_->waiting.empty() && !shared_->writing;
}

void SignalSender::enqueue(State state, bool replacesPatterns) {
  Shared& s = *shared_;
  std::lock_guard hold(s.lock);
  if (s.closed || s.ending || !s.device) return;
  if (replacesPatterns) std::erase_if(s.waiting, isPattern);
  s.waiting.push_back(std::move(state));
  s.start(shared_);
  s.wake.notify_one();
}
