#include "FloodSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool FloodSender::start(const std::string& fromAddress, const std::string& toAddress,
                        int firstPort, int ports, std::string* error) {
  sockaddr_in from{};
  from.sin_family = AF_INET;
  in_addr to{};
  if (inet_pton(AF_INET, fromAddress.c_str(), &from.sin_addr) != 1 ||
      inet_pton(AF_INET, toAddress.c_str(), &to) != 1 || ports < 1) {
    *error = "bad flood address or port count";
    return false;
  }
  to_ = to.s_addr;
  socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
    *error = "flood socket: " + std::string(std::strerror(errno));
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    return false;
  }
  stopping_ = false;
  thread_ = std::thread(&FloodSender::run, this, firstPort, ports);
  return true;
}

void FloodSender::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

void FloodSender::run(int firstPort, int ports) {
  char datagram[kDatagramBytes];
  std::memset(datagram, 0x55, sizeof datagram);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = to_;
  for (int i = 0; !stopping_.load(std::memory_order_relaxed); i = (i + 1) % ports) {
    to.sin_port = htons(static_cast<uint16_t>(firstPort + i));
    // Loopback never blocks a sender: a full receive buffer drops the
    // datagram on the receiver's side (the kernel-drop figure shows it).
    if (::sendto(socket_, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to) == static_cast<ssize_t>(sizeof datagram))
      sent_.fetch_add(1, std::memory_order_relaxed);
  }
}
