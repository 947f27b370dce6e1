#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// What travels on the loopback interface to one TCP port, as a packet
// capture sees it: each segment that carries data, with the time the kernel
// sent it. Unlike the receiver's own reads, which the kernel may merge once
// they wait in its buffer, every segment keeps its own time here. A packet
// socket needs the right to capture (CAP_NET_RAW); without it the capture is
// not available and says why.
class WireCapture {
 public:
  struct Segment {
    int64_t sentNs = 0;
    QByteArray payload;  // the first bytes of it, at most kKeptBytes
  };
  static constexpr int kKeptBytes = 64;

  explicit WireCapture(uint16_t toPort);
  ~WireCapture();
  WireCapture(const WireCapture&) = delete;
  WireCapture& operator=(const WireCapture&) = delete;

  QString unavailableReason() const { return error_; }
  std::vector<Segment> segments() const;

 private:
  void capture();

  uint16_t port_;
  int fd_ = -1;
  QString error_;
  mutable std::mutex lock_;
  std::vector<Segment> segments_;  // under lock_
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
