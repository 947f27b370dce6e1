#include "links/SignalSender.h"

#include <algorithm>
#include <chrono>

#include "links/SignalDevice.h"

namespace {

bool isPattern(const SignalSender::State& state) {
  return !state.empty() && state.front().command == 'E';
}

}  // namespace

SignalSender::SignalSender(std::unique_ptr<SignalDevice> device) : device_(std::move(device)) {}

SignalSender::~SignalSender() { worker_.stop(); }

void SignalSender::send(State state) { enqueue(std::move(state), true); }

void SignalSender::SignalDeviceOn() { enqueue({Command{'G', {1, 0, 0, 0, 0}}}, false); }

void SignalSender::SignalDeviceOff() {
  {
    std::lock_guard hold(lock_);
    if (closed_ || !device_) return;
    closed_ = true;
    waiting_.clear();
    waiting_.push_back({Command{'G', {0, 0, 0, 0, 0}}});
  }
  if (!worker_.running()) worker_.start("signal", [this] { pass(); });
  worker_.wake();
  {
    std::unique_lock hold(lock_);
    written_.wait_for(hold, std::chrono::milliseconds(kOffWaitMs),
                      [this] { return waiting_.empty() && !writing_; });
  }
  worker_.stop();
}

bool SignalSender::idle() const {
  std::lock_guard hold(lock_);
  return waiting_.empty() && !writing_;
}

void SignalSender::enqueue(State state, bool replacesPatterns) {
  {
    std::lock_guard hold(lock_);
    if (closed_ || !device_) return;
    if (replacesPatterns) std::erase_if(waiting_, isPattern);
    waiting_.push_back(std::move(state));
  }
  // Started with the first report: a view whose device never gets one keeps
  // no thread for it.
  if (!worker_.running()) worker_.start("signal", [this] { pass(); });
  worker_.wake();
}

void SignalSender::pass() {
  for (;;) {
    State state;
    {
      std::lock_guard hold(lock_);
      if (waiting_.empty()) {
        writing_ = false;
        written_.notify_all();
        return;
      }
      state = std::move(waiting_.front());
      waiting_.pop_front();
      writing_ = true;
    }
    for (const Command& c : state)
      device_->SendSignalCommand(SignalDevice::kProductId, c.command, c.params[0], c.params[1],
                                 c.params[2], c.params[3], c.params[4]);
  }
}
