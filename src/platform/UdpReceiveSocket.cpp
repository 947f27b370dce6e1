/*
 * Opens a datagram socket of the address's own family and stores the descriptor in fd_ only once
 * the bind has succeeded. A new bind closes the earlier socket first, and with fd_ at -1 both
 * close and the buffer request do nothing.
 */
#include "platform/UdpReceiveSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

bool UdpReceiveSocket::bind(const QHostAddress& address, int port) {
  close();
  if (port < 0 || port > 65535) return false;
  sockaddr_storage local{};
  socklen_t localBytes = 0;
  bool ipv4 = false;
  const quint32 v4 = address.toIPv4Address(&ipv4);
  // toIPv4Address also accepts an IPv4-mapped IPv6 address, so ::ffff:a.b.c.d takes this branch
  // and gets an IPv4 socket.
  if (address == QHostAddress(QHostAddress::AnyIPv4) || ipv4) {
    auto* in = reinterpret_cast<sockaddr_in*>(&local);
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<uint16_t>(port));
    in->sin_addr.s_addr = htonl(ipv4 ? v4 : INADDR_ANY);
    localBytes = sizeof(sockaddr_in);
  } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&local);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(static_cast<uint16_t>(port));
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
    localBytes = sizeof(sockaddr_in6);
  } else {
    return false;
  }
  const int fd = ::socket(local.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // fd_ does not hold the descriptor yet, so a failed bind has to close it here.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), localBytes) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void UdpReceiveSocket::setReceiveBufferBytes(int bytes) {
  if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void UdpReceiveSocket::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}
