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
  loop.sms.m_strNum[4] = QStringLiteral("050");
  sender.Send(loop.sms, QStringLiteral("hi"));
  EXPECT_EQ(sender.pending(), 1);
  EXPECT_EQ(loop.gateway.drainUntilMarker(), QList<QByteArray>{"CID:010,MSG:hi"});
  ASSERT_TRUE(waitUntil([&] { return sender.pending() == 0; }));
  EXPECT_EQ(loop.gateway.drainUntilMarker(), QList<QByteArray>{"CID:050,MSG:hi"});
}

TEST(SmsSender, NoAddressNoPortOrNoNumberSendsNothing) {
  Loop loop;
  ASSERT_TRUE(loop.gateway.bound());
  SmsSender sender([&] { return &loop.own; });
  sender.Send(loop.sms, QStringLiteral("no numbers"));
  loop.sms.m_strNum[1] = QStringLiteral("010");
  for (int port : {0, 70000}) {
    loop.sms.m_nPort = port;
    sender.Send(loop.sms, QStringLiteral("x"));
  }
  loop.sms.m_nPort = loop.gateway.port();
  loop.sms.m_strIP = QStringLiteral("gateway.example");
  sender.Send(loop.sms, QStringLiteral("x"));
  EXPECT_EQ(sender.pending(), 0);
  EXPECT_TRUE(loop.gateway.drainUntilMarker().isEmpty());
}

TEST(SmsSender, ASocketThatIsGoneDropsWhatIsWaiting) {
  Loop loop;
  ASSERT_TRUE(loop.gateway.bound());
  QUdpSocket* socket = &loop.own;
  SmsSender sender([&] { return socket; });
  for (int i = 0; i < 3; ++i) loop.sms.m_strNum[i] = QString::number(i + 1);
  sender.Send(loop.sms, QStringLiteral("x"));
  socket = nullptr;
  ASSERT_TRUE(waitUntil([&] { return sender.pending() == 0; }));
  EXPECT_EQ(loop.gateway.drainUntilMarker(), QList<QByteArray>{"CID:1,MSG:x"});
}
