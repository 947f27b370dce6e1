// The alarm SMS as the main view sends it: datagrams to a stand-in gateway
// on loopback, one per configured number.
#include <gtest/gtest.h>

#include "DatagramPeer.h"
#include "ViewFixture.h"
#include "camera/AlarmOutputs.h"
#include "camera/CDlgLive.h"
#include "links/CUdpSMS.h"
#include "monitor/CDlgPopUp.h"
#include "platform/MessageService.h"

#include <QPushButton>

using testsupport::DatagramPeer;

namespace {

// "[1번 라인 36.6이상온도감지!]\n" in CP949, from an independent encoder.
const QByteArray kAlarmCp949 = QByteArray::fromHex(
    "5b 31 b9 f8 20 b6 f3 c0 ce 20 33 36 2e 36 c0 cc bb f3 bf c2 b5 b5 b0 a8 c1 f6 21 5d 0a");
const QString kAlarmText = QString::fromUtf8("[1번 라인 36.6이상온도감지!]\n");

// A started view whose SMS settings point at the gateway stand-in.
struct SmsView {
  // `port` -1: the gateway stand-in's.
  SmsView(const QByteArray& use, const QByteArray& numbers, int port = -1)
      : f(ViewFixture::baseSettings() + "[CAM0]\nPOS=Kiln\n[SMS]\nUSE=" + use +
          "\nIP=127.0.0.1\nPORT=" + QByteArray::number(port < 0 ? gateway.port() : port) + "\n" +
          numbers) {
    started = gateway.bound() && f.start();
  }
  CYRALumetView& view() { return *f.view; }
  void sendSms(const QString& text) { f.view->m_pAlarmOutputs->SendSms(text); }
  // Camera 1's alarm popup, as the view made it.
  CDlgPopUp* popup() { return dynamic_cast<CDlgPopUp*>(f.view->m_pLive[0]->m_pPopup.get()); }

  DatagramPeer gateway;  // first: the settings name its port
  ViewFixture f;
  bool started = false;
};

enum class Link { Linked, NotLinked, Unlinked };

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

// The popup's "Send Message" says the text was sent only when a datagram
// reached the gateway; otherwise it names what kept it back.
TEST(ViewSms, PopupSendMessageSaysSentOnlyWhenADatagramWentOut) {
  const QString notLinked = QStringLiteral("문자 모듈이 연결되지 않아 문자를 보내지 못했습니다");
  const struct {
    const char* what;
    QByteArray numbers;
    int port;  // -1: the gateway's
    Link link;
    QString says;
    int datagrams;
  } cases[] = {
      {"linked", "NUM1=010-1111-2222\nNUM3=010-3333-4444\n", -1, Link::Linked,
       QStringLiteral("문자발송 완료!"), 2},
      {"not linked yet", "NUM1=010-1111-2222\n", -1, Link::NotLinked, notLinked, 0},
      {"after Unlink", "NUM1=010-1111-2222\n", -1, Link::Unlinked, notLinked, 0},
      {"port 0", "NUM1=010-1111-2222\n", 0, Link::Linked,
       QStringLiteral("문자 모듈 포트가 설정되지 않아 문자를 보내지 못했습니다"), 0},
      {"no number", "", -1, Link::Linked,
       QStringLiteral("받는 번호가 없어 문자를 보내지 못했습니다"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingMessageService messages;
    SmsView s("1", c.numbers, c.port);
    ASSERT_TRUE(s.started);
    if (c.link != Link::NotLinked) s.view().LinkAll();
    if (c.link == Link::Unlinked) s.view().Unlink();
    CDlgPopUp* popup = s.popup();
    ASSERT_NE(popup, nullptr);
    popup->Raise(0, 0, 36.6f, 1);
    popup->sendButton()->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.says);
    // The datagrams that should leave, then time for any that should not.
    if (c.datagrams > 0) {
      ASSERT_TRUE(s.gateway.receive(c.datagrams));
    }
    testsupport::pump(150);
    const QList<QByteArray> got = s.gateway.drainUntilMarker();
    ASSERT_EQ(got.size(), c.datagrams);
    if (!got.isEmpty()) {
      EXPECT_TRUE(got[0].startsWith("CID:010-1111-2222,MSG:[Kiln 36.6"));
    }
    popup->hide();
  }
}
