// The alarm SMS as the main view sends it: datagrams to a stand-in gateway
// on loopback, one per configured number.
#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include "ViewFixture.h"
#include "camera/AlarmOutputs.h"
#include "links/CUdpSMS.h"

using testsupport::waitUntil;

namespace {

class Gateway {
 public:
  Gateway() { bound = socket.bind(QHostAddress::LocalHost, 0); }

  QByteArray settings(const QByteArray& use, const QByteArray& numbers) const {
    return ViewFixture::baseSettings() + "[SMS]\nUSE=" + use + "\nIP=127.0.0.1\nPORT=" +
           QByteArray::number(socket.localPort()) + "\n" + numbers;
  }

  // Waits for `n` datagrams in all (false when they do not come).
  bool receive(int n) {
    return waitUntil([&] {
      while (socket.hasPendingDatagrams()) received << socket.receiveDatagram().data();
      return received.size() >= n;
    });
  }

  // What came in before a marker sent from elsewhere: loopback keeps the
  // order of sends, so anything the view sent earlier is already here.
  QList<QByteArray> drainUntilMarker() {
    QUdpSocket marker;
    marker.writeDatagram("MARK", QHostAddress::LocalHost, socket.localPort());
    waitUntil([&] {
      while (socket.hasPendingDatagrams()) received << socket.receiveDatagram().data();
      return received.contains("MARK");
    });
    const qsizetype mark = received.indexOf("MARK");
    const QList<QByteArray> before = received.mid(0, mark < 0 ? received.size() : mark);
    received.clear();
    return before;
  }

  QUdpSocket socket;
  bool bound = false;
  QList<QByteArray> received;
};

// "[POS 36.6이상온도감지!]\n" in CP949, from an independent encoder.
const QByteArray kAlarmCp949 = QByteArray::fromHex(
    "5b 31 b9 f8 20 b6 f3 c0 ce 20 33 36 2e 36 c0 cc bb f3 bf c2 b5 b5 b0 a8 c1 f6 21 5d 0a");
const QString kAlarmText = QString::fromUtf8("[1번 라인 36.6이상온도감지!]\n");

}  // namespace

TEST(ViewSms, OneDatagramPerConfiguredNumberInOrder) {
  Gateway gateway;
  ASSERT_TRUE(gateway.bound);
  ViewFixture f(gateway.settings("1", "NUM2=010-1111-2222\nNUM4=010-3333-4444\n"));
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  v.LinkAll();
  ASSERT_NE(v.m_pSms, nullptr);

  v.m_pAlarmOutputs->SendSms(kAlarmText);
  // A second text while the first is still being paced queues behind it.
  v.m_pAlarmOutputs->SendSms(QStringLiteral("B"));
  ASSERT_TRUE(gateway.receive(4));
  EXPECT_EQ(gateway.received[0], "CID:010-1111-2222,MSG:" + kAlarmCp949);
  EXPECT_EQ(gateway.received[1], "CID:010-3333-4444,MSG:" + kAlarmCp949);
  EXPECT_EQ(gateway.received[2], QByteArray("CID:010-1111-2222,MSG:B"));
  EXPECT_EQ(gateway.received[3], QByteArray("CID:010-3333-4444,MSG:B"));
  EXPECT_EQ(gateway.received.size(), 4);
}

TEST(ViewSms, NothingLeavesWithoutTheSmsSocket) {
  Gateway gateway;
  ASSERT_TRUE(gateway.bound);
  {
    // SMS not in use: linking makes no socket.
    ViewFixture f(gateway.settings("0", "NUM1=010-1111-2222\n"));
    ASSERT_TRUE(f.start());
    f.view->LinkAll();
    EXPECT_EQ(f.view->m_pSms, nullptr);
    f.view->m_pAlarmOutputs->SendSms(kAlarmText);
    EXPECT_TRUE(gateway.drainUntilMarker().isEmpty());
  }
  {
    // In use, but not linked yet.
    ViewFixture f(gateway.settings("1", "NUM1=010-1111-2222\n"));
    ASSERT_TRUE(f.start());
    EXPECT_EQ(f.view->m_pSms, nullptr);
    f.view->m_pAlarmOutputs->SendSms(kAlarmText);
    EXPECT_TRUE(gateway.drainUntilMarker().isEmpty());
  }
}

TEST(ViewSms, UnlinkDropsWhatIsStillWaiting) {
  Gateway gateway;
  ASSERT_TRUE(gateway.bound);
  ViewFixture f(gateway.settings("1", "NUM1=1\nNUM2=2\nNUM3=3\n"));
  ASSERT_TRUE(f.start());
  f.view->LinkAll();
  f.view->m_pAlarmOutputs->SendSms(QStringLiteral("x"));
  f.view->Unlink();  // closes the SMS socket before the second number's turn
  ASSERT_TRUE(gateway.receive(1));
  // Long enough for every gap to pass.
  testsupport::pump(300);
  EXPECT_EQ(gateway.drainUntilMarker(), QList<QByteArray>{"CID:1,MSG:x"});
}
