// The units' alarm actions as the main view carries them out: the checker
// command to the checker device, "ALARM" to every Modbus client, and the
// notices on the recordings.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "ViewFixture.h"
#include "app/ViewAlarmOutputs.h"
#include "camera/AlarmOutputs.h"
#include "links/CClientSock.h"
#include "links/CSeverSock.h"
#include "platform/MessageService.h"

using testsupport::waitUntil;

TEST(ViewAlarmOutputs, CheckerCommandsAndAlarmTextReachTheirPeers) {
  QTcpServer checker;
  ASSERT_TRUE(checker.listen(QHostAddress::LocalHost, 0));
  ViewFixture f("[SET]\nSERVER_PORT=0\nTORVEX_IP=127.0.0.1\nTORVEX_PORT=" +
                QByteArray::number(checker.serverPort()) + "\n");
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  ASSERT_NE(v.m_pAlarmOutputs, nullptr);

  v.LinkAll();  // connects the checker whatever the settings say
  ASSERT_TRUE(waitUntil([&] { return checker.hasPendingConnections(); }));
  QTcpSocket* device = checker.nextPendingConnection();
  ASSERT_TRUE(
      waitUntil([&] { return v.m_pCheckerClient->state() == QAbstractSocket::ConnectedState; }));

  QTcpSocket clientA, clientB;
  clientA.connectToHost(QHostAddress::LocalHost, v.m_pServer->serverPort());
  clientB.connectToHost(QHostAddress::LocalHost, v.m_pServer->serverPort());
  ASSERT_TRUE(waitUntil([&] { return v.m_pLinkSlot[0] && v.m_pLinkSlot[1]; }));

  v.m_pAlarmOutputs->SendCheckerSwitch(703, true);
  v.m_pAlarmOutputs->SendCheckerSwitch(703, false);
  v.m_pAlarmOutputs->SendAlarmToLinks();

  const QByteArray expected = "<start=0000&0>$cmd=30#switch=703#<start=0000&0>$cmd=00#switch=703#";
  QByteArray got;
  ASSERT_TRUE(waitUntil([&] {
    got += device->readAll();
    return got.size() >= expected.size();
  }));
  EXPECT_EQ(got, expected);
  QByteArray a, b;
  ASSERT_TRUE(waitUntil([&] {
    a += clientA.readAll();
    b += clientB.readAll();
    return a.size() >= 5 && b.size() >= 5;
  }));
  EXPECT_EQ(a, QByteArray("ALARM"));
  EXPECT_EQ(b, QByteArray("ALARM"));
}

TEST(ViewAlarmOutputs, WithoutConnectionsNothingIsSentAndNothingFails) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  EXPECT_EQ(v.m_pCheckerClient, nullptr);
  v.m_pAlarmOutputs->SendCheckerSwitch(700, true);
  v.m_pAlarmOutputs->SendAlarmToLinks();
  v.m_pAlarmOutputs->SendSiemensAlarm(QByteArray(50, '\0'));
  v.m_pAlarmOutputs->DrawCamera(0);
  EXPECT_EQ(ViewAlarmOutputs::CheckerCommand(799, false),
            QByteArray("<start=0000&0>$cmd=00#switch=799#"));
}

// The recorders' notices are notices of one topic in the view's language,
// never message boxes. One that comes while the program is still starting
// waits until every window is shown, and the notices keep their order.
TEST(ViewAlarmOutputs, RecordingNoticesWaitForTheStartUpAndKeepTheirOrder) {
  RecordingMessageService messages;
  ViewFixture f(ViewFixture::baseSettings());
  CYRALumetView& v = *f.view;
  v.OnInitialUpdate();
  ASSERT_NE(v.m_pAlarmOutputs, nullptr);
  ASSERT_FALSE(v.startupComplete());
  const QString folder = QStringLiteral("/data/rec/20261217/CAM1/ALWAYS");
  v.m_pAlarmOutputs->RecordingsFailing(folder);
  EXPECT_TRUE(messages.notices.empty());

  ASSERT_TRUE(waitUntil([&] { return v.startupComplete(); }, 10000));
  ASSERT_TRUE(waitUntil([&] { return !messages.notices.empty(); }));
  v.m_pAlarmOutputs->RecordingsResumed();
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(messages.notices.size(), 2u);
  EXPECT_EQ(messages.notices[0].text, ViewAlarmOutputs::recordingsFailingText(1, folder));
  EXPECT_TRUE(messages.notices[0].text.contains(folder));
  EXPECT_TRUE(messages.notices[0].fault);
  EXPECT_EQ(messages.notices[1].text, ViewAlarmOutputs::recordingsResumedText(1));
  EXPECT_FALSE(messages.notices[1].fault);
  EXPECT_EQ(messages.notices[0].topic, messages.notices[1].topic);
}
