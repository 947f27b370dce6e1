#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/WorkerThread.h"

class SignalDevice;

// Writes the signal device's reports on a worker of its own: each report
// waits 20 ms first, as the device needs, which the window thread cannot
// spend (25 warning cameras would hold it a second of every second). Only the
// newest pattern state waiting to be written matters: a state handed while an
// older one waits replaces it, and the state being written is finished first,
// since its reports belong together. Power commands are never dropped.
// Called on the user-interface thread; never blocks it but in
// SignalDeviceOff, which the shutdown calls once.
class SignalSender {
 public:
  struct Command {
    char command = 'E';
    std::array<uint8_t, 5> params{};
  };
  // Written together, in order.
  using State = std::vector<Command>;

  explicit SignalSender(std::unique_ptr<SignalDevice> device);
  // Stops the worker; what still waits is not written.
  ~SignalSender();
  SignalSender(const SignalSender&) = delete;
  SignalSender& operator=(const SignalSender&) = delete;

  // A pattern state ('E' reports): replaces the pattern states still waiting.
  void send(State state);
  void SignalDeviceOn();  // 'G' 1
  // 'G' 0 as the last report the device gets: the states still waiting are
  // dropped, the one being written is finished, then the worker writes off
  // and stops. Returns once it has (or after kOffWaitMs, should the device
  // hang in a write). Later calls send nothing.
  void SignalDeviceOff();
  static constexpr int kOffWaitMs = 2000;

  // Nothing waiting and nothing being written.
  bool idle() const;

 private:
  void enqueue(State state, bool replacesPatterns);
  void pass();

  std::unique_ptr<SignalDevice> device_;  // the worker's once it runs
  mutable std::mutex lock_;
  std::condition_variable written_;  // the worker has written all that waited
  std::deque<State> waiting_;
  bool writing_ = false;
  bool closed_ = false;
  WorkerThread worker_;
};
