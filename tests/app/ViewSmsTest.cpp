// The alarm SMS as the main view sends it: datagrams to a stand-in gateway
// on loopback, one per configured number.
#include <gtest/gtest.h>

#include "DatagramPeer.h"
#include "ViewFixture.h"
#include "camera/AlarmOutputs.h"
#include "links/CUdpSMS.h"

using testsupport::DatagramPeer;

namespace {

// "[1번 라인 36.6이상온도감지!]\n" in CP949, from an independent encoder.
const QByteArray kAlarmCp949 = QByteArray::fromHex(
    "5b 31 b9 f8 20 b6 f3 c0 ce 20 33 36 2e 36 c0 cc bb f3 bf c2 b5 b5 b0 a8 c1 f6 21 5d 0a");
const QString kAlarmText = QString::fromUtf8("[1번 라인 36.6이상온도감지!]\n");

// A started view whose SMS settings point at the gateway stand-in.
struct SmsView {
  SmsView(const QByteArray& use, const QByteArray& numbers)
      : f(ViewFixture::baseSettings() + "[SMS]\nUSE=" + use +
          "\nIP=127.0.0.1\nPORT=" + QByteArray::number(gateway.port()) + "\n" + numbers) {
    started = gateway.bound() && f.start();
  }
  CYRALumetView& view() { return *f.view; }
  void sendSms(const QString& text) { f.view->m_pAlarmOutputs->SendSms(text); }

  DatagramPeer gateway;  // first: the settings name its port
  ViewFixture f;
  bool started = false;
};

}  // namespace

TEST(ViewSms, OneDatagramPerConfiguredNumberInOrder) {
  SmsView s("1", "NUM2=010-1111-2222\nNUM4=010-3333-4444\n");
  ASSERT_TRUE(s.started);
  s.view().LinkAll();
  ASSERT_NE(s.view().m_pSms, nullptr);

  s.sendSms(kAlarmText);
  // A second text while the first is still being paced queues behind it.
  s.sendSms(QStringLiteral("B"));
  ASSERT_TRUE(s.gateway.receive(4));
  const QList<QByteArray>& got = s.gateway.received;
  EXPECT_EQ(got[0], "CID:010-1111-2222,MSG:" + kAlarmCp949);
  EXPECT_EQ(got[1], "CID:010-3333-4444,MSG:" + kAlarmCp949);
  EXPECT_EQ(got[2], QByteArray("CID:010-1111-2222,MSG:B"));
  EXPECT_EQ(got[3], QByteArray("CID:010-3333-4444,MSG:B"));
  EXPECT_EQ(got.size(), 4);
}

TEST(ViewSms, NothingLeavesWithoutTheSmsSocket) {
  {
    SmsView s("0", "NUM1=010-1111-2222\n");  // SMS not in use: linking makes no socket
    ASSERT_TRUE(s.started);
    s.view().LinkAll();
    EXPECT_EQ(s.view().m_pSms, nullptr);
    s.sendSms(kAlarmText);
    EXPECT_TRUE(s.gateway.drainUntilMarker().isEmpty());
  }
  {
    SmsView s("1", "NUM1=010-1111-2222\n");  // in use, but not linked yet
    ASSERT_TRUE(s.started);
    EXPECT_EQ(s.view().m_pSms, nullptr);
    s.sendSms(kAlarmText);
    EXPECT_TRUE(s.gateway.drainUntilMarker().isEmpty());
  }
}

TEST(ViewSms, UnlinkDropsWhatIsStillWaiting) {
  SmsView s("1", "NUM1=1\nNUM2=2\nNUM3=3\n");
  ASSERT_TRUE(s.started);
  s.view().LinkAll();
  s.sendSms(QStringLiteral("x"));
  s.view().Unlink();  // closes the SMS socket before the second number's turn
  ASSERT_TRUE(s.gateway.receive(1));
  testsupport::pump(300);  // long enough for every gap to pass
  EXPECT_EQ(s.gateway.drainUntilMarker(), QList<QByteArray>{"CID:1,MSG:x"});
}
