#pragma once

#include <QTcpServer>

class CClientSock;

// What the two plant servers share: how they listen and what every accepted
// connection gets. UI thread.
namespace serverlisten {

// TCP keep-alive on accepted connections: a client whose host died (power
// cut, cable pulled) answers nothing, and without probes its slot would stay
// taken for ever. Probes start after this much silence, repeat at the
// interval, and the connection drops after the count of unanswered ones.
constexpr int kKeepAliveIdleSeconds = 30;
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 3;
// Connections the system queues for the server before it takes them.
constexpr int kBacklog = 5;

// Listens on every local address with the backlog above; false when the port
// cannot be bound.
bool Listen(QTcpServer& server, quint16 port);
// Takes over an accepted descriptor and turns keep-alive on for it, and
// the delay of small writes off.
void Adopt(CClientSock& socket, qintptr descriptor);

}  // namespace serverlisten
