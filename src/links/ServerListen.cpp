#include "links/ServerListen.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "links/CClientSock.h"

namespace serverlisten {

bool Listen(QTcpServer& server, quint16 port) {
  server.setMaxPendingConnections(kBacklog);
  server.setListenBacklogSize(kBacklog);
  return server.listen(QHostAddress::Any, port);
}

void Adopt(CClientSock& socket, qintptr descriptor) {
  socket.setSocketDescriptor(descriptor);
  socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  // Replies and pushes go out as they are written (see CClientSock).
  socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // Qt sets only the switch; the system's default waits two hours first.
  const int fd = static_cast<int>(descriptor);
  const int idle = kKeepAliveIdleSeconds, interval = kKeepAliveIntervalSeconds,
            probes = kKeepAliveProbes;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

}  // namespace serverlisten
