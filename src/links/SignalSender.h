#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class SignalDevice;

// Writes the signal device's reports on a thread of its own: each report
// waits 20 ms first, as the device needs, which the window thread cannot
// spend (25 warning cameras would hold it a second of every second). Only the
// newest pattern state waiting to be written matters: a state handed while an
// older one waits replaces it, and the state being written is finished first,
// since its reports belong together. Power commands are never dropped.
// Called on the user-interface thread; never blocks it but in
// SignalDeviceOff, which the shutdown calls once, for at most kOffWaitMs.
//
// A device can hang inside a write (a USB stack that never completes it):
// the thread and the device it writes then live in a block of their own,
// which the thread keeps, so nobody ever waits for that write and a thread
// left inside it touches nothing of this object.
class SignalSender {
 public:
  struct Command {
    char command = 'E';
    std::array<uint8_t, 5> params{};
  };
  // Written together, in order.
  using State = std::vector<Command>;

  explicit SignalSender(std::unique_ptr<SignalDevice> device);
  // Ends the thread once the state being written is done; what still waits
  // is not written. Does not wait.
  ~SignalSender();
  SignalSender(const SignalSender&) = delete;
  SignalSender& operator=(const SignalSender&) = delete;

  // A pattern state ('E' reports): replaces the pattern states still waiting.
  void send(State state);
  void SignalDeviceOn();  // 'G' 1
  // 'G' 0 as the last report the device gets: the states still waiting are
  // dropped, the one being written is finished, then off is written and the
  // thread ends. Returns once off is written, or after kOffWaitMs when the
  // device holds a write that long (off then follows if the write ever
  // returns). Later calls send nothing.
  void SignalDeviceOff();
  static constexpr int kOffWaitMs = 2000;

  // Nothing waiting and nothing being written.
  bool idle() const;

 private:
  struct Shared;

  void enqueue(State state, bool replacesPatterns);

  std::shared_ptr<Shared> shared_;
};
