#include <gtest/gtest.h>

#include <QTcpSocket>
#include <memory>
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
