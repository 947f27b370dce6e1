#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "../camera/UnitFixtures.h"
#include "ViewFixture.h"
#include "app/CDlgInfo.h"
#include "app/InfoPanelField.h"
#include "camera/CDlgLive.h"
#include "links/CClientSock.h"
#include "links/CoilWriteFrame.h"
#include "monitor/CDlgView.h"

using testsupport::waitUntil;

namespace {

const QList<SimCameraType> kTypes{SimCameraType::T80x60, SimCameraType::T160x120,
                                  SimCameraType::T384x288, SimCameraType::T160x120};
// Runs parallel to kTypes: entry k of both describes camera k, so the two lists must change
// together.
const int kTypeCodes[] = {80, 160, 384, 160};

// Section CAMk gets port basePort + k; with a base of 5000, camera 3 is looked for on 5003.
QByteArray settings(quint16 basePort) {
  QByteArray ini = ViewFixture::baseSettings() + "AUTOLINK=1\nPLC_USE=1\nPLC_IP=127.0.0.1\n";
  for (int k = 0; k < int(kTypes.size()); ++k) {
    ini += "[CAM" + QByteArray::number(k) +
           "]\nIP=127.0.0.2\nPORT=" + QByteArray::number(basePort + k) +
           "\nTYPE=" + QByteArray::number(kTypeCodes[k]) + "\n";
  }
  // An address without a port is not linked.
  ini += "[CAM5]\nIP=127.0.0.2\n";
  return ini;
}

}  // namespace

TEST(ViewAutoLink, CamerasOfTheStandInAreLinkedAndInspectionIsOn) {
  unittest::StandIns cameras;  // on 127.0.0.2, the links bound to 127.0.0.1
  ASSERT_TRUE(cameras.make(kTypes, 15));
  const auto basePort = static_cast<quint16>(cameras.basePort);

  QTcpServer plc;
  ASSERT_TRUE(plc.listen(QHostAddress::LocalHost, 0));
  QByteArray plcBytes;
  int plcCloses = 0;
  QObject::connect(&plc, &QTcpServer::newConnection, [&] {
    QTcpSocket* s = plc.nextPendingConnection();
    QObject::connect(s, &QTcpSocket::readyRead, [&, s] { plcBytes += s->readAll(); });
    QObject::connect(s, &QTcpSocket::disconnected, [&] { ++plcCloses; });
  });

  ViewFixture f(settings(basePort), plc.serverPort());
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  const int count = int(kTypes.size());

  EXPECT_EQ(v.m_bInspection, 1);
  for (int k = 0; k < count; ++k) {
    EXPECT_EQ(v.m_bLink[k], 1) << k;
    EXPECT_TRUE(v.m_pLive[k]->linked()) << k;
  }
  EXPECT_EQ(v.m_bLink[5], 0);
  EXPECT_FALSE(v.m_pLive[5]->linked());
  ASSERT_TRUE(waitUntil(
      [&] {
        for (int k = 0; k < count; ++k)
          if (!v.m_pLive[k]->m_bConnected) return false;
        return true;
      },
      10000));
  EXPECT_EQ(v.connectedCameraCount(), count);
  // The caption is a literal and has to follow the length of kTypes.
  ASSERT_TRUE(waitUntil([&] { return v.m_pDlgInfo->linkCountField()->caption() == "4"; }));
  // Frames flow through the units' workers.
  ASSERT_TRUE(waitUntil([&] {
    for (int k = 0; k < count; ++k)
      if (v.m_pLive[k]->workerPasses() == 0) return false;
    return true;
  }));
  ASSERT_TRUE(waitUntil([&] { return plcBytes.size() >= 96; }));
  // From here the information panel's seconds leave the coils alone.
  v.m_bPlcUse = 0;
  // Lets bytes already under way arrive before the buffer is cleared; a late one would be compared
  // with the shutdown frames at the end.
  testsupport::pump(50);
  plcBytes.clear();

  // Closing with cameras linked: units first, then the PLC hears all-off, then
  // the lamp and the signal device.
  f.log->clear();
  for (int k = 0; k < count; ++k) {
    // These handlers fire while Shutdown() destroys the objects and write to the same log as the
    // lamp and signal entries, which makes the order comparable.
    QObject::connect(v.m_pLive[k], &QObject::destroyed, [log = f.log] { *log << "unit"; });
  }
  QObject::connect(v.m_pDlgView, &QObject::destroyed, [log = f.log] { *log << "grid"; });
  QObject::connect(v.m_pPlcClient, &QObject::destroyed, [log = f.log] { *log << "plc closed"; });
  v.Shutdown();
  const QStringList log = f.log->entries();
  ASSERT_EQ(log.count(QStringLiteral("unit")), count);
  // The last unit has to come before the grid, so one unit outliving it fails. A missing entry has
  // index -1 and fails these comparisons too.
  EXPECT_LT(log.lastIndexOf(QStringLiteral("unit")), log.indexOf(QStringLiteral("grid")));
  EXPECT_LT(log.indexOf(QStringLiteral("grid")), log.indexOf(QStringLiteral("plc closed")));
  EXPECT_EQ(log.mid(log.size() - 2),
            (QStringList{QStringLiteral("lamp close"),
                         QStringLiteral("signal 0261 0055aa470000000000")}));
  // Bytes sent before the close arrive ahead of it, so once the disconnect is counted plcBytes is
  // complete.
  ASSERT_TRUE(waitUntil([&] { return plcCloses == 1; }));
  QByteArray allOff;
  for (int c = 0; c < kPlcCoilCount; ++c) allOff += CoilWriteFrame(c, false);
  EXPECT_EQ(plcBytes.toHex(' '), allOff.toHex(' '));
}

TEST(ViewLink, UnlinkStopsAnsweringCamerasAndLeavesSilentOnesToTheirWatchdog) {
  unittest::StandIns cameras;
  ASSERT_TRUE(cameras.make({SimCameraType::T160x120, SimCameraType::T80x60}, 15));
  cameras.camera(1).setSilent(true);
  QByteArray ini = ViewFixture::baseSettings();
  for (int k : {0, 1}) {
    ini += "[CAM" + QByteArray::number(k) +
           "]\nIP=127.0.0.2\nPORT=" + QByteArray::number(cameras.basePort + k) +
           "\nTYPE=" + (k == 0 ? "160" : "80") + "\n";
  }
  ViewFixture f(ini);
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  EXPECT_FALSE(v.m_pLive[0]->linked());  // no automatic linking

  v.LinkAll();
  ASSERT_TRUE(waitUntil([&] { return v.m_pLive[0]->m_bConnected == 1; }, 10000));
  EXPECT_EQ(v.m_pLive[1]->m_bConnected, 0);

  // Inspection on: the checker counts as off for connected cameras only.
  v.m_pLive[0]->m_bCheckerIdle = 0;
  v.m_pLive[1]->m_bCheckerIdle = 0;
  // Both flags were cleared just before, so a 1 afterwards comes from this call.
  v.SetInspection(true);
  EXPECT_EQ(v.m_pLive[0]->m_bCheckerIdle, 1);
  EXPECT_EQ(v.m_pLive[1]->m_bCheckerIdle, 0);

  v.Unlink();
  EXPECT_FALSE(v.m_pLive[0]->linked());
  EXPECT_EQ(v.m_bLink[0], 0);
  EXPECT_EQ(v.m_pLive[0]->m_bConnected, 0);
  // The camera that never answered keeps its link and its flag.
  EXPECT_TRUE(v.m_pLive[1]->linked());
  EXPECT_EQ(v.m_bLink[1], 1);
  // LinkAll() created the checker client; Unlink() drops camera links but not this one.
  EXPECT_NE(v.m_pCheckerClient, nullptr);
}
