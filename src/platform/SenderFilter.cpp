#include "platform/SenderFilter.h"

#include <linux/filter.h>
#include <sys/socket.h>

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
