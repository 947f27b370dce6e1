/*
 * Reads IPv4 packets off the loopback interface on a background thread and keeps the start of each
 * TCP payload bound for one port, with its kernel timestamp. The constructor opens and binds the
 * socket and starts the thread only if both succeed; otherwise it leaves a reason in error_. The
 * thread appends to segments_ under lock_, and segments() copies the list under the same lock, so
 * a caller may ask while capture runs.
 */
#include "WireCapture.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

WireCapture::WireCapture(uint16_t toPort) : port_(toPort) {
  // SOCK_DGRAM strips the link-level header, so capture() finds the IP header at byte 0.
  fd_ = ::socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
  if (fd_ < 0) {
    error_ =
        QStringLiteral("no packet capture here: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    return;
  }
  // Other loopback traffic (the cameras) passes too; a large buffer keeps
  // the capture whole while its thread is slow to read.
  const int buffer = 16 << 20;
  // The forced size may pass the system's limit but needs privilege; the plain option is capped at
  // that limit.
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  const int on = 1;
  setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  sockaddr_ll at{};
  at.sll_family = AF_PACKET;
  at.sll_protocol = htons(ETH_P_IP);
  at.sll_ifindex = int(if_nametoindex("lo"));
  if (at.sll_ifindex == 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    error_ = QStringLiteral("no loopback to capture on");
    ::close(fd_);
    // Keeps the destructor from closing the descriptor a second time.
    fd_ = -1;
    return;
  }
  thread_ = std::thread([this] { capture(); });
}

WireCapture::~WireCapture() {
  stop_ = true;
  // The join comes before the close, so the thread never polls a closed descriptor; the 20 ms poll
  // timeout lets it notice stop_ without traffic.
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

std::vector<WireCapture::Segment> WireCapture::segments() const {
  std::lock_guard<std::mutex> hold(lock_);
  return segments_;
}

void WireCapture::capture() {
  // Headers and the first bytes of the payload are enough.
  uint8_t packet[60 + 60 + kKeptBytes];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    sockaddr_ll from{};
    iovec part{packet, sizeof packet};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_TRUNC returns the packet's full length even when the buffer holds less, hence the clamp
    // below.
    const ssize_t n = ::recvmsg(fd_, &message, MSG_TRUNC);
    // Each loopback packet shows twice, going out and coming in: one is kept.
    if (n < 40 || from.sll_pkttype != PACKET_HOST) continue;
    const size_t got = std::min(size_t(n), sizeof packet);
    // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
    const size_t ipHeader = size_t(packet[0] & 0x0F) * 4;
    if ((packet[0] >> 4) != 4 || packet[9] != IPPROTO_TCP || got < ipHeader + 20) continue;
    const uint8_t* tcp = packet + ipHeader;
    if (((tcp[2] << 8) | tcp[3]) != port_) continue;
    const size_t total = size_t((packet[2] << 8) | packet[3]);
    const size_t tcpHeader = size_t(tcp[12] >> 4) * 4;
    if (total <= ipHeader + tcpHeader) continue;  // no data: an acknowledgement
    Segment segment;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
      timespec t{};
      memcpy(&t, CMSG_DATA(c), sizeof t);
      segment.sentNs = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    const size_t from0 = ipHeader + tcpHeader;
    const size_t kept = std::min(total - from0, got > from0 ? got - from0 : 0);
    segment.payload = QByteArray(reinterpret_cast<const char*>(packet + from0), int(kept));
    std::lock_guard<std::mutex> hold(lock_);
    segments_.push_back(std::move(segment));
  }
}
