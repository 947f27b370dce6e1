#include "links/SmsSender.h"

#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include "TestSupport.h"
#include "camera/ViewRecord.h"

using testsupport::waitUntil;

namespace {

// The gateway stand-in and the sender's socket. Everything the sender sends
// is on its way before the marker that `drain` sends from the same socket.
struct Loop {
  Loop() {
    gateway.bind(QHostAddress::LocalHost, 0);
    sms.m_strIP = QStringLiteral("127.0.0.1");
    sms.m_nPort = gateway.localPort();
  }
  // What arrived before the marker; what follows it stays for the next call.
  QList<QByteArray> drain() {
    own.writeDatagram("MARK", QHostAddress::LocalHost, gateway.localPort());
    waitUntil([&] {
      while (gateway.hasPendingDatagrams()) received << gateway.receiveDatagram().data();
      return received.contains("MARK");
    });
    const qsizetype mark = received.indexOf("MARK");
    const QList<QByteArray> before = received.mid(0, mark < 0 ? received.size() : mark);
    received = mark < 0 ? QList<QByteArray>{} : received.mid(mark + 1);
    return before;
  }

  QUdpSocket gateway, own;
  SmsSettings sms;
  QList<QByteArray> received;
};

}  // namespace

TEST(SmsSender, SendsTheFirstDatagramAtOnceAndTheRestAfterTheirGaps) {
  Loop loop;
  SmsSender sender([&] { return &loop.own; });
  loop.sms.m_strNum[0] = QStringLiteral("010");
  loop.sms.m_strNum[4] = QStringLiteral("050");
  sender.Send(loop.sms, QStringLiteral("hi"));
  EXPECT_EQ(sender.pending(), 1);
  EXPECT_EQ(loop.drain(), QList<QByteArray>{"CID:010,MSG:hi"});
  ASSERT_TRUE(waitUntil([&] { return sender.pending() == 0; }));
  EXPECT_EQ(loop.drain(), QList<QByteArray>{"CID:050,MSG:hi"});
}

TEST(SmsSender, NoAddressNoPortOrNoNumberSendsNothing) {
  Loop loop;
  SmsSender sender([&] { return &loop.own; });
  sender.Send(loop.sms, QStringLiteral("no numbers"));
  loop.sms.m_strNum[1] = QStringLiteral("010");
  for (int port : {0, 70000}) {
    loop.sms.m_nPort = port;
    sender.Send(loop.sms, QStringLiteral("x"));
  }
  loop.sms.m_nPort = loop.gateway.localPort();
  loop.sms.m_strIP = QStringLiteral("gateway.example");
  sender.Send(loop.sms, QStringLiteral("x"));
  EXPECT_EQ(sender.pending(), 0);
  EXPECT_TRUE(loop.drain().isEmpty());
}

TEST(SmsSender, ASocketThatIsGoneDropsWhatIsWaiting) {
  Loop loop;
  QUdpSocket* socket = &loop.own;
  SmsSender sender([&] { return socket; });
  for (int i = 0; i < 3; ++i) loop.sms.m_strNum[i] = QString::number(i + 1);
  sender.Send(loop.sms, QStringLiteral("x"));
  socket = nullptr;
  ASSERT_TRUE(waitUntil([&] { return sender.pending() == 0; }));
  EXPECT_EQ(loop.drain(), QList<QByteArray>{"CID:1,MSG:x"});
}
