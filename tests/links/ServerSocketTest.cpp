#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTcpSocket>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "links/CClientSock.h"
#include "links/CSeverSock.h"
#include "links/CSeverSock2.h"

using testsupport::waitUntil;

namespace {

std::unique_ptr<QTcpSocket> connectTo(quint16 port) {
  auto s = std::make_unique<QTcpSocket>();
  s->connectToHost(QHostAddress::LocalHost, port);
  return s;
}

}  // namespace

TEST(CSeverSock, AcceptsIntoTheLowestFreeSlotAndClosesBeyondFive) {
  CSeverSock server;
  ASSERT_TRUE(server.Listen(0));
  std::vector<int> accepted;
  QObject::connect(&server, &CSeverSock::linkAccepted, [&](int slot) { accepted.push_back(slot); });

  std::vector<std::unique_ptr<QTcpSocket>> peers;
  for (int i = 0; i < CSeverSock::kSlots; ++i) {
    peers.push_back(connectTo(server.serverPort()));
    ASSERT_TRUE(waitUntil([&] { return int(accepted.size()) == i + 1; }));
  }
  EXPECT_EQ(accepted, (std::vector<int>{0, 1, 2, 3, 4}));

  // A sixth client finds no slot: it is closed rather than left waiting.
  auto sixth = connectTo(server.serverPort());
  ASSERT_TRUE(waitUntil([&] { return sixth->state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(accepted.size(), 5u);

  // A freed slot is the next one taken.
  server.CloseClient(2);
  EXPECT_FALSE(server.inUse(2));
  ASSERT_TRUE(waitUntil([&] { return peers[2]->state() == QAbstractSocket::UnconnectedState; }));
  auto next = connectTo(server.serverPort());
  ASSERT_TRUE(waitUntil([&] { return accepted.size() == 6u; }));
  EXPECT_EQ(accepted.back(), 2);
  ASSERT_NE(server.client(2), nullptr);
  EXPECT_EQ(server.client(2)->slot(), 2);
}

TEST(CSeverSock, APortInUseIsReportedNotFatal) {
  CSeverSock first;
  ASSERT_TRUE(first.Listen(0));
  CSeverSock second;
  EXPECT_FALSE(second.Listen(first.serverPort()));
  EXPECT_FALSE(second.isListening());
}

TEST(CSeverSock2, AReconnectingDeviceReplacesTheHeldConnection) {
  CSeverSock2 server;
  ASSERT_TRUE(server.Listen(0));
  int accepts = 0;
  QObject::connect(&server, &CSeverSock2::lineAccepted, [&] { ++accepts; });

  auto first = connectTo(server.serverPort());
  ASSERT_TRUE(waitUntil([&] { return accepts == 1; }));
  EXPECT_TRUE(server.connected());
  CClientSock* held = server.client();
  ASSERT_NE(held, nullptr);

  auto second = connectTo(server.serverPort());
  ASSERT_TRUE(waitUntil([&] { return accepts == 2; }));
  EXPECT_NE(server.client(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return first->state() == QAbstractSocket::UnconnectedState; }));

  // What the device sends reaches the held client.
  second->write("line");
  ASSERT_TRUE(waitUntil([&] { return server.client()->bytesAvailable() >= 4; }));
  EXPECT_EQ(server.client()->readAll(), QByteArray("line"));

  server.CloseClient();
  EXPECT_FALSE(server.connected());
  EXPECT_EQ(server.client(), nullptr);
}

TEST(CClientSock, ReportsDataAndThePeersCloseWithItsSlot) {
  QTcpServer peer;
  ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
  CClientSock client(nullptr, 3);
  std::vector<int> received, closed;
  QObject::connect(&client, &CClientSock::received, [&](int s) { received.push_back(s); });
  QObject::connect(&client, &CClientSock::closedByPeer, [&](int s) { closed.push_back(s); });
  client.ConnectTo(QStringLiteral("127.0.0.1"), peer.serverPort());
  ASSERT_TRUE(waitUntil([&] { return peer.hasPendingConnections(); }));
  std::unique_ptr<QTcpSocket> far(peer.nextPendingConnection());
  ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));

  far->write("x");
  ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received.front(), 3);
  far->disconnectFromHost();
  ASSERT_TRUE(waitUntil([&] { return !closed.empty(); }));
  EXPECT_EQ(closed.front(), 3);
  EXPECT_FALSE(client.isOpen());
}

namespace {

// Clients whose connects the system completed while the server's owner took
// none: the listen backlog (and one more, as Linux counts it).
int connectsCompletedWithoutAccepting(quint16 port, int clients) {
  std::vector<int> fds;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < clients; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    fds.push_back(fd);
  }
  int connected = 0;
  for (int fd : fds) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    // A completed connect is writable at once; one the system dropped stays
    // pending for its retry a second later.
    if (poll(&p, 1, 200) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
        error == 0)
      ++connected;
  }
  for (int fd : fds) close(fd);
  return connected;
}

int socketOption(qintptr fd, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  getsockopt(int(fd), level, name, &value, &length);
  return value;
}

}  // namespace

// Clients that connect and never send must not pile up in the system's
// queue: it holds no more than five connects for the servers.
TEST(PlantServers, TheSystemQueuesNoMoreThanFiveConnects) {
  CSeverSock modbus;
  CSeverSock2 line;
  ASSERT_TRUE(modbus.Listen(0));
  ASSERT_TRUE(line.Listen(0));
  EXPECT_LE(connectsCompletedWithoutAccepting(modbus.serverPort(), 12), 6);
  EXPECT_LE(connectsCompletedWithoutAccepting(line.serverPort(), 12), 6);
}

TEST(PlantServers, AcceptedConnectionsProbeASilentPeer) {
  CSeverSock modbus;
  CSeverSock2 line;
  ASSERT_TRUE(modbus.Listen(0));
  ASSERT_TRUE(line.Listen(0));
  auto peer = connectTo(modbus.serverPort());
  auto device = connectTo(line.serverPort());
  ASSERT_TRUE(waitUntil([&] {
    return modbus.client(0) && modbus.client(0)->state() == QAbstractSocket::ConnectedState &&
           line.client() && line.client()->state() == QAbstractSocket::ConnectedState;
  }));
  // A peer whose host died answers no probe: its connection drops and the
  // slot frees itself, within a minute and a half of silence.
  for (const CClientSock* s : {modbus.client(0), line.client()}) {
    const qintptr fd = s->socketDescriptor();
    EXPECT_EQ(socketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 30);
    EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);
    EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
  }
}

namespace {

// The far end of a CClientSock connection as a plain socket, so that it can
// stop reading, with a small receive buffer that fills soon.
struct StuckPeer {
  int listenFd = -1;
  int fd = -1;

  bool listen() {
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 2048;
    setsockopt(listenFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    return ::bind(listenFd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
           ::listen(listenFd, 1) == 0 &&
           ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&at), &length) == 0 &&
           (port = ntohs(at.sin_port)) != 0;
  }
  bool accept() {
    fd = ::accept(listenFd, nullptr, nullptr);
    return fd >= 0;
  }
  int waiting() const {
    int n = -1;
    ::ioctl(fd, SIOCINQ, &n);
    return n;
  }
  // Reads to the end: the bytes, and whether the end was a reset.
  std::pair<qint64, bool> readToTheEnd() const {
    const timeval patience{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    qint64 total = 0;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        total += n;
        continue;
      }
      return {total, n < 0 && errno == ECONNRESET};
    }
  }
  ~StuckPeer() {
    if (fd >= 0) ::close(fd);
    if (listenFd >= 0) ::close(listenFd);
  }
  quint16 port = 0;
};

}  // namespace

// A connection given up on sends nothing more: what the peer has not taken
// is reset away, not handed to it once it reads again. A close after writes
// hands the peer everything, then the end of the stream, as long as the
// system could take it all; when the peer had stopped reading, the last
// bytes could never follow what waits before them, and the connection is
// given up on instead. With nothing waiting, either close is an ordinary one.
// A finish after writes is such a close that also outlives a peer that reads
// late and answers first: it takes the answer, so the peer still gets every
// byte and the end of the stream, never a reset, and the socket goes once the
// peer has closed too.
TEST(CClientSock, AConnectionGivenUpOnDeliversNothingMoreThanThePeerHadTaken) {
  enum class Close { kAbandon, kAfterWrites, kFinish };
  enum class Load { kTaken, kSystemFull, kSystemHolds };
  const struct {
    const char* what;
    Load load;
    Close close;
    bool reset;
  } cases[] = {
      {"given up on, bytes waiting", Load::kSystemFull, Close::kAbandon, true},
      {"closed after writes, the system full", Load::kSystemFull, Close::kAfterWrites, true},
      {"closed after writes, everything taken", Load::kTaken, Close::kAfterWrites, false},
      {"given up on, nothing waiting", Load::kTaken, Close::kAbandon, false},
      {"finished after writes, the system full", Load::kSystemFull, Close::kFinish, true},
      {"finished after writes, the peer reads late and answers first", Load::kSystemHolds,
       Close::kFinish, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StuckPeer peer;
    ASSERT_TRUE(peer.listen());
    // A finished socket deletes itself.
    const QPointer<CClientSock> client = new CClientSock;
    client->ConnectTo(QStringLiteral("127.0.0.1"), peer.port);
    ASSERT_TRUE(waitUntil([&] { return client->state() == QAbstractSocket::ConnectedState; }));
    ASSERT_TRUE(peer.accept());
    EXPECT_EQ(socketOption(client->socketDescriptor(), IPPROTO_TCP, TCP_NODELAY), 1);

    qint64 written = 0;
    const bool full = c.load == Load::kSystemFull;
    const QByteArray chunk(full ? 64 * 1024 : c.load == Load::kSystemHolds ? 8 * 1024 : 96, 'f');
    do {
      client->write(chunk);
      client->flush();
      written += chunk.size();
    } while (full && client->bytesToWrite() == 0 && written < (64 << 20));
    if (full) {
      ASSERT_GT(client->bytesToWrite(), 0);
    } else if (c.load == Load::kSystemHolds) {
      // All with the system, part of it still on this side.
      ASSERT_EQ(client->bytesToWrite(), 0);
      testsupport::pump(50);
      ASSERT_LT(peer.waiting(), written);
    } else {
      ASSERT_TRUE(waitUntil([&] { return peer.waiting() == written; }));
    }

    if (c.close == Close::kAbandon) client->Abandon();
    if (c.close == Close::kAfterWrites) client->CloseAfterWrites();
    if (c.close == Close::kFinish) {
      client->FinishAfterWrites();
      if (c.load == Load::kSystemHolds) {
        ASSERT_EQ(::send(peer.fd, "answer", 6, MSG_NOSIGNAL), 6);
        testsupport::pump(50);
        EXPECT_FALSE(client.isNull());  // waits for the peer's end of the stream
      }
    } else {
      EXPECT_EQ(client->state(), QAbstractSocket::UnconnectedState);
    }
    const int waiting = peer.waiting();
    const auto [read, reset] = peer.readToTheEnd();
    EXPECT_EQ(reset, c.reset);
    EXPECT_EQ(read, full ? waiting : written);
    if (full) {
      EXPECT_LT(read, written);
    }
    if (c.close == Close::kFinish) {
      ::close(peer.fd);
      peer.fd = -1;
      EXPECT_TRUE(waitUntil([&] {
        // Asked for outside an event loop (the abandoned one), a delete
        // waits for one; the program's Unlink runs inside it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return client.isNull();
      }));
    }
    delete client.data();
  }
}
