#pragma once

#include <QHostAddress>
#include <cstdint>

struct sockaddr;

// Has the kernel drop, before they are queued, every datagram a UDP socket
// gets from any IPv4 address but `sender`. A host flooding a port then costs
// the reading thread nothing and cannot fill the socket's receive buffer
// ahead of the sender's own datagrams. False (the socket left as it was) when
// `sender` is not an IPv4 address or the filter cannot be attached; callers
// still check each sender themselves.
bool acceptOnlyFrom(qintptr socketDescriptor, const QHostAddress& sender);

// The sender check of a reading loop, made once so that each datagram costs a
// compare rather than a QHostAddress. An IPv4 sender also matches its
// IPv4-mapped IPv6 form (as QHostAddress::TolerantConversion does). A null
// address matches nothing.
class SenderAddress {
 public:
  SenderAddress() = default;
  explicit SenderAddress(const QHostAddress& address);
  bool matches(const sockaddr* from) const;

 private:
  bool any_ = false;  // false: matches nothing
  bool ipv4_ = false;
  uint32_t v4_ = 0;  // network order
  uint8_t v6_[16] = {};
};
