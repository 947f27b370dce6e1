#include "platform/SenderFilter.h"

#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <iterator>

bool acceptOnlyFrom(qintptr socketDescriptor, const QHostAddress& sender) {
  bool ipv4 = false;
  const quint32 address = sender.toIPv4Address(&ipv4);
  if (!ipv4 || socketDescriptor < 0) return false;
  // A classic socket filter. It sees the datagram from its UDP header on;
  // SKF_NET_OFF reaches back to the IP header: the version nibble, then the
  // source address at byte 12. Anything else (IPv6, another source) is cut
  // to nothing, which drops it.
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_B | BPF_ABS, static_cast<__u32>(SKF_NET_OFF)),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0xf0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x40, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(SKF_NET_OFF + 12)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, address, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, 0xffffffff),
      BPF_STMT(BPF_RET | BPF_K, 0),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
  return setsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_ATTACH_FILTER, &program,
                    sizeof program) == 0;
}

SenderAddress::SenderAddress(const QHostAddress& address) {
  if (address.isNull()) return;
  any_ = true;
  const quint32 v4 = address.toIPv4Address(&ipv4_);
  v4_ = htonl(v4);
  const Q_IPV6ADDR v6 = address.toIPv6Address();
  std::memcpy(v6_, v6.c, sizeof v6_);
  if (ipv4_) {
    // toIPv6Address gives the mapped form ::ffff:a.b.c.d for an IPv4 address;
    // written out here so the match does not depend on it.
    std::memset(v6_, 0, 10);
    v6_[10] = v6_[11] = 0xff;
    std::memcpy(v6_ + 12, &v4_, 4);
  }
}

bool SenderAddress::matches(const sockaddr* from) const {
  if (!any_ || !from) return false;
  if (from->sa_family == AF_INET) {
    if (!ipv4_) return false;
    return reinterpret_cast<const sockaddr_in*>(from)->sin_addr.s_addr == v4_;
  }
  if (from->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(from);
    return std::memcmp(&in6->sin6_addr, v6_, sizeof v6_) == 0;
  }
  return false;
}
