/*
 * Sends texts to a UDP peer on the loopback address and checks the exact datagrams, their order
 * and the result codes. Loop holds the peer, the sending socket and settings aimed at the peer's
 * port; the tests fill in numbers, call Send and read what arrived with drainUntilMarker. The
 * sender gets its socket through a callback, so a test can take the socket away by changing the
 * pointer that the lambda returns.
 */
#include "links/SmsSender.h"

#include <gtest/gtest.h>

#include <QUdpSocket>

#include "DatagramPeer.h"
#include "TestSupport.h"
#include "camera/ViewRecord.h"

using testsupport::DatagramPeer;
using testsupport::waitUntil;

namespace {

// The sender's socket and settings that point at the gateway stand-in.
struct Loop {
  Loop() {
    sms.m_strIP = QStringLiteral("127.0.0.1");
    // The members are built before this body runs, so the peer's port is already known.
    sms.m_nPort = gateway.port();
  }

  DatagramPeer gateway;
  QUdpSocket own;
  SmsSettings sms;
};

}  // namespace

TEST(SmsSender, SendsTheFirstDatagramAtOnceAndTheRestAfterTheirGaps) {
  Loop loop;
  ASSERT_TRUE(loop.gateway.bound());
  SmsSender sender([&] { return &loop.own; });
  loop.sms.m_strNum[0] = QStringLiteral("010");
  // The empty slots 1 to 3 are skipped: one text makes two datagrams, the second of them pending.
  loop.sms.m_strNum[4] = QStringLiteral("050");
  EXPECT_EQ(sender.Send(loop.sms, QStringLiteral("hi")), SmsSendResult::Sent);
  EXPECT_EQ(sender.pending(), 1);
  EXPECT_EQ(loop.gateway.drainUntilMarker(), QList<QByteArray>{"CID:010,MSG:hi"});
  // A text while the first is still being paced waits its turn, and says so.
  EXPECT_EQ(sender.Send(loop.sms, QStringLiteral("yo")), SmsSendResult::Queued);
  ASSERT_TRUE(waitUntil([&] { return sender.pending() == 0; }));
  EXPECT_EQ(loop.gateway.drainUntilMarker(),
            QList<QByteArray>({"CID:050,MSG:hi", "CID:010,MSG:yo", "CID:050,MSG:yo"}));
}

TEST(SmsSender, NoAddressNoPortNoNumberOrNoSocketSendsNothingAndSaysWhy) {
  Loop loop;
  ASSERT_TRUE(loop.gateway.bound());
  QUdpSocket* socket = &loop.own;
  SmsSender sender([&] { return socket; });
  EXPECT_EQ(sender.Send(loop.sms, QStringLiteral("no numbers")), SmsSendResult::NoNumber);
  loop.sms.m_strNum[1] = QStringLiteral("010");
  // 70000 is above 65535, the highest UDP port.
  for (int port : {0, 70000}) {
    loop.sms.m_nPort = port;
    EXPECT_EQ(sender.Send(loop.sms, QStringLiteral("x")), SmsSendResult::NoPort) << port;
  }
  loop.sms.m_nPort = loop.gateway.port();
  loop.sms.m_strIP = QStringLiteral("gateway.example");
  EXPECT_EQ(sender.Send(loop.sms, QStringLiteral("x")), SmsSendResult::NoAddress);
  loop.sms.m_strIP = QStringLiteral("127.0.0.1");
  socket = nullptr;
  EXPECT_EQ(sender.Send(loop.sms, QStringLiteral("x")), SmsSendResult::NotLinked);
  EXPECT_EQ(sender.pending(), 0);
  EXPECT_TRUE(loop.gateway.drainUntilMarker().isEmpty());
}

TEST(SmsSender, ASocketThatIsGoneDropsWhatIsWaiting) {
  Loop loop;
  ASSERT_TRUE(loop.gateway.bound());
  QUdpSocket* socket = &loop.own;
  SmsSender sender([&] { return socket; });
  // Three numbers leave two datagrams waiting after the first has gone out; they are dropped once
  // the callback returns null.
  for (int i = 0; i < 3; ++i) loop.sms.m_strNum[i] = QString::number(i + 1);
  sender.Send(loop.sms, QStringLiteral("x"));
  socket = nullptr;
  ASSERT_TRUE(waitUntil([&] { return sender.pending() == 0; }));
  EXPECT_EQ(loop.gateway.drainUntilMarker(), QList<QByteArray>{"CID:1,MSG:x"});
}
