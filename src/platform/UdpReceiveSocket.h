#pragma once

#include <QHostAddress>

// A bound, non-blocking UDP socket that no event loop watches: the receive
// thread reads it (DatagramReceiveThread). Closed when the object goes.
class UdpReceiveSocket {
 public:
  UdpReceiveSocket() = default;
  ~UdpReceiveSocket() { close(); }
  UdpReceiveSocket(const UdpReceiveSocket&) = delete;
  UdpReceiveSocket& operator=(const UdpReceiveSocket&) = delete;

  // Binds without sharing the port (no address reuse): a second socket on the
  // same address and port fails, as a second camera link on one port must.
  // IPv4 or IPv6, by the address given. False (and nothing open) on failure.
  bool bind(const QHostAddress& address, int port);
  // Asks the kernel for a receive buffer of `bytes` (it caps the request at
  // net.core.rmem_max).
  void setReceiveBufferBytes(int bytes);
  int descriptor() const { return fd_; }
  void close();

 private:
  int fd_ = -1;
};
