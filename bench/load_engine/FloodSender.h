#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

// A foreign host flooding cameras' data ports: small datagrams from an
// address that is no camera's, sent round-robin to `ports` consecutive ports
// from `firstPort`, as fast as one thread can send them, until stopped. The
// links must drop every one of them without holding the window thread.
class FloodSender {
 public:
  static constexpr int kDatagramBytes = 64;

  FloodSender() = default;
  ~FloodSender() { stop(); }
  FloodSender(const FloodSender&) = delete;
  FloodSender& operator=(const FloodSender&) = delete;

  // False, with `error` set, when the sending socket cannot be made.
  bool start(const std::string& fromAddress, const std::string& toAddress, int firstPort,
             int ports, std::string* error);
  void stop();
  uint64_t sent() const { return sent_.load(); }

 private:
  void run(int firstPort, int ports);

  int socket_ = -1;
  uint32_t to_ = 0;  // network order
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};
