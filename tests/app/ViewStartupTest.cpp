/*
 * Starts the main view from ini text and checks what start-up opens, links and keeps hidden, then
 * the order in which Shutdown takes it all down. A test builds a ViewFixture, starts it and polls
 * with waitUntil, because sockets, workers and timers move on only while the event loop runs. The
 * fixture's log holds lamp and signal device traffic as strings; the long shutdown test adds the
 * destruction of units and windows to that same log, so one list gives the whole order. PlcPeer
 * plays the PLC on a local port and collects the bytes sent to it.
 */
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "ViewFixture.h"
#include "monitor/CDlgSubView.h"
#include "app/CDlgInfo.h"
#include "app/InfoPanelField.h"
#include "camera/CDlgLive.h"
#include "links/CClientSock.h"
#include "links/CSeverSock.h"
#include "links/CSeverSock2.h"
#include "links/CoilWriteFrame.h"
#include "monitor/CDlgList.h"
#include "monitor/CDlgPopUp.h"
#include "monitor/CDlgView.h"
#include "platform/MessageService.h"

using testsupport::pump;
using testsupport::waitUntil;

namespace {

// The PLC I/O module: accepts one connection at a time and keeps what it got.
class PlcPeer {
 public:
  // Port 0 lets the system pick a free port, so port() has a value to give only after this listen.
  PlcPeer() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        ++connections;
        // Replaces, and so deletes, the socket of an earlier connection. The counters and
        // `received` run on across connections until a test clears them.
        socket.reset(s);
        // Appends, since TCP may deliver one frame in several pieces; tests therefore wait for a
        // size before they compare.
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received += s->readAll(); });
        QObject::connect(s, &QTcpSocket::disconnected, [this] { ++closes; });
      }
    });
  }
  quint16 port() const { return server.serverPort(); }

  QTcpServer server;
  // Declared after `server` so that it is destroyed first: the server is the Qt parent of its
  // sockets and would otherwise delete this one before the pointer does.
  std::unique_ptr<QTcpSocket> socket;
  QByteArray received;
  int connections = 0;
  int closes = 0;
};

// Turns the PLC on at the loopback address. The port does not travel in this text; the test hands
// it to ViewFixture as the second argument.
QByteArray plcSettings(quint16 /*port*/) {
  return ViewFixture::baseSettings() + "PLC_USE=1\nPLC_IP=127.0.0.1\n";
}

}  // namespace

TEST(ViewStartup, WithoutAutoLinkNothingIsLinkedAndBothServersListen) {
  RecordingMessageService messages;
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;

  EXPECT_EQ(g_pMainView, &v);
  EXPECT_EQ(g_pViewRecord, static_cast<ViewRecord*>(&v));
  // The units exist even though nothing is linked, each in the slot of its own camera index, with
  // the view as Qt parent.
  for (int i = 0; i < ViewRecord::kCameraCount; ++i) {
    ASSERT_NE(v.m_pLive[i], nullptr);
    EXPECT_EQ(v.m_pLive[i]->m_nCamIndex, i);
    EXPECT_EQ(v.m_pLive[i]->parent(), &v);
    EXPECT_EQ(v.m_bLink[i], 0);
  }
  EXPECT_EQ(v.m_bInspection, 0);
  EXPECT_EQ(v.m_pPlcClient, nullptr);
  EXPECT_EQ(v.m_pCheckerClient, nullptr);
  EXPECT_EQ(v.m_pDlgIntro, nullptr);
  EXPECT_FALSE(v.m_pDlgInfo->isHidden());
  EXPECT_FALSE(v.m_pDlgView->isHidden());
  EXPECT_FALSE(v.m_pTabGroup->isHidden());
  EXPECT_TRUE(v.m_pDlgSubView->isHidden());
  EXPECT_TRUE(messages.shown.empty());
  // The lamp shows its normal pattern and the signal device is switched on
  // (by its worker).
  ASSERT_TRUE(waitUntil([&] { return f.log->entries().size() >= 3; }));
  // The whole list is compared, so an extra entry or another order fails too: the lamp is opened
  // and written before the signal device is switched on.
  EXPECT_EQ(f.log->entries(),
            (QStringList{QStringLiteral("lamp open"), QStringLiteral("lamp write 000001646400"),
                         QStringLiteral("signal 0261 0055aa470100000000")}));

  ASSERT_TRUE(v.m_pServer && v.m_pServer->isListening());
  ASSERT_TRUE(v.m_pServer2 && v.m_pServer2->isListening());

  QTcpSocket modbus;
  modbus.connectToHost(QHostAddress::LocalHost, v.m_pServer->serverPort());
  // The connection is accepted in the event loop, so the slot is still empty when connectToHost
  // returns.
  ASSERT_TRUE(waitUntil([&] { return v.m_pLinkSlot[0] != nullptr; }));
  EXPECT_EQ(v.m_pDlgInfo->plcField()->caption(), QStringLiteral("LINK"));

  QTcpSocket line;
  line.connectToHost(QHostAddress::LocalHost, v.m_pServer2->serverPort());
  ASSERT_TRUE(waitUntil([&] { return !v.m_pLineClient.isNull(); }));

  // A Modbus client that leaves frees its slot for the next one.
  modbus.disconnectFromHost();
  ASSERT_TRUE(waitUntil([&] { return v.m_pLinkSlot[0] == nullptr; }));
  QTcpSocket next;
  next.connectToHost(QHostAddress::LocalHost, v.m_pServer->serverPort());
  ASSERT_TRUE(waitUntil([&] { return v.m_pLinkSlot[0] != nullptr; }));
  // Slot 1 still empty shows that slot 0 was used again and the newcomer was not just added behind
  // it.
  EXPECT_EQ(v.m_pLinkSlot[1], nullptr);
}

TEST(ViewStartup, TheCameraListShowsShiftEndCamerasAndReloadsThroughTheView) {
  RecordingMessageService messages;
  // SHIFT_END continues the section that the base settings leave open, so it has to come before
  // [CAM0] starts a new one.
  ViewFixture f(ViewFixture::baseSettings() + "SHIFT_END=12\n[CAM0]\nPOS=Kiln\n");
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;

  ASSERT_NE(v.m_pDlgList, nullptr);
  EXPECT_FALSE(v.m_pDlgList->isHidden());
  ASSERT_EQ(v.m_pDlgList->list()->rowCount(), 12);
  EXPECT_EQ(v.m_pDlgList->list()->item(0, CDlgList::kName)->text(), QStringLiteral("Kiln"));
  // Every unit has its popup, hidden until an alarm raises it.
  for (int i = 0; i < ViewRecord::kCameraCount; ++i) {
    auto* popup = dynamic_cast<CDlgPopUp*>(v.m_pLive[i]->m_pPopup.get());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isHidden());
  }

  // The file changes under the running view. Going from 12 cameras to 3 also shows that the reload
  // drops rows and does not only rename them.
  f.home.write(QStringLiteral("YRALumet.ini"),
               ViewFixture::baseSettings() + "SHIFT_END=3\n[CAM0]\nPOS=Dryer\n");
  // The reload asks before it acts, so the answer must be queued before the button's handler runs.
  messages.answers.push_back(MsgAnswer::Ok);
  v.m_pDlgList->OnBnClickedReload();
  EXPECT_EQ(v.m_nShiftEnd, 3);
  ASSERT_EQ(v.m_pDlgList->list()->rowCount(), 3);
  EXPECT_EQ(v.m_pDlgList->list()->item(0, CDlgList::kName)->text(), QStringLiteral("Dryer"));
}

TEST(ViewStartup, ThePanelsClockNamesReachTheViewRecord) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  const ViewRecord& record = *f.view;
  // The names are empty right after start-up and appear only once the event loop has run.
  ASSERT_TRUE(waitUntil([&] { return !record.dateTimeNames().date.isEmpty(); }));
  const DateTimeNames panel = f.view->m_pDlgInfo->dateTimeNames();
  // No event loop runs between the two reads, so no timer of the panel can change its names in
  // between.
  const DateTimeNames names = record.dateTimeNames();
  EXPECT_EQ(names.date.size(), 8);
  EXPECT_EQ(names.time.size(), 6);
  EXPECT_EQ(names.longDate, panel.longDate);
  EXPECT_EQ(names.date, panel.date);
}

TEST(ViewStartup, PageShiftWaitsForTheFirstLink) {
  ViewFixture f(ViewFixture::baseSettings() + "SHIFT_AUTO=1\nSHIFT_SPEED=7\n");
  ASSERT_TRUE(f.start());
  EXPECT_FALSE(f.view->m_pDlgInfo->pageShiftRunning());
  f.view->LinkAll();
  EXPECT_TRUE(f.view->m_pDlgInfo->pageShiftRunning());
  // SHIFT_SPEED counts seconds: 7 becomes a period of 7000 ms.
  EXPECT_EQ(f.view->m_pDlgInfo->pageShiftPeriodMs(), 7000);
}

// The automatic-linking waits are timers: while they run, the start-up has
// returned to the event loop (a nested loop would finish it before the test's
// own loop could look).
TEST(ViewStartup, AutoLinkWaitsWithoutHoldingTheEventLoop) {
  ViewFixture f(ViewFixture::baseSettings() + "AUTOLINK=1\nSHIFT_AUTO=1\n");
  CYRALumetView& v = *f.view;
  v.OnInitialUpdate();
  // The checker client marks a point in the middle of start-up: it exists while the Modbus server
  // is not yet made and inspection is still off.
  ASSERT_TRUE(waitUntil([&] { return v.m_pCheckerClient != nullptr; }));
  EXPECT_FALSE(v.startupComplete());
  EXPECT_EQ(v.m_pServer, nullptr);
  EXPECT_EQ(v.m_bInspection, 0);
  EXPECT_NE(v.m_pDlgIntro, nullptr);  // the banner stays up meanwhile

  ASSERT_TRUE(waitUntil([&] { return v.startupComplete(); }));
  // Automatic linking ends with inspection switched on, whereas a start without AUTOLINK leaves it
  // at 0.
  EXPECT_EQ(v.m_bInspection, 1);
  EXPECT_EQ(v.m_pDlgInfo->inspectionField()->caption(), QStringLiteral("INSPECTION"));
  EXPECT_TRUE(v.m_pDlgInfo->pageShiftRunning());
  EXPECT_TRUE(v.m_pServer->isListening());
  EXPECT_EQ(v.m_pDlgIntro, nullptr);
}

TEST(ViewStartup, AModbusPortInUseLeavesTheServerOutSilently) {
  RecordingMessageService messages;
  QTcpServer squatter;
  // The port is taken on all addresses before the view starts, so the view's own listen on it must
  // fail.
  ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
  ViewFixture f("[SET]\nSERVER_PORT=" + QByteArray::number(squatter.serverPort()) +
                "\nTORVEX_IP=127.0.0.1\n");
  ASSERT_TRUE(f.start());
  // A failed listen leaves the server object in place, so a null check does not tell whether the
  // server is up; isListening() does.
  ASSERT_NE(f.view->m_pServer, nullptr);
  EXPECT_FALSE(f.view->m_pServer->isListening());
  EXPECT_TRUE(f.view->m_pServer2->isListening());
  EXPECT_TRUE(messages.shown.empty());
}

TEST(ViewStartup, AModbusPortOutOfRangeIsNotTakenForAnother) {
  // 70000 is above 65535, the highest port. Cut to 16 bits it would become 70000 - 65536 = 4464,
  // and the server would quietly listen there.
  ViewFixture f("[SET]\nSERVER_PORT=70000\nTORVEX_IP=127.0.0.1\n");
  ASSERT_TRUE(f.start());
  EXPECT_FALSE(f.view->m_pServer->isListening());
}

TEST(ViewStartup, SecondWindowReopensWithTheGridLayout) {
  // Two sections work together here: SUBOPEN brings the window back, and VIEW under [ETC] gives it
  // its layout code.
  ViewFixture f(ViewFixture::baseSettings() + "SUBOPEN=1\n[ETC]\nVIEW=4\n");
  ASSERT_TRUE(f.start());
  EXPECT_FALSE(f.view->m_pDlgSubView->isHidden());
  EXPECT_EQ(f.view->m_pDlgSubView->layoutCode(), 4);
}

TEST(ViewShutdown, UnitsGoBeforeWindowsAndThePlcHearsAllOffBeforeTheLamps) {
  PlcPeer plc;
  ViewFixture f(plcSettings(plc.port()), plc.port());
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;

  v.LinkAll();
  v.m_bPlcUse = 0;  // the information panel's seconds leave the coils alone
  ASSERT_NE(v.m_pPlcClient, nullptr);
  // Still connecting: nothing may be queued for a module that is not there yet.
  v.PlcWriteCoil(false, 0);
  v.PlcWriteCoil(true, 3);
  ASSERT_TRUE(waitUntil([&] { return plc.received.size() >= allOffFrames().size(); }));
  // Gives surplus bytes time to arrive. Had the coil 3 write above been queued, it would show up
  // here beside the off frames sent on connecting.
  pump(50);
  EXPECT_EQ(plc.received.toHex(' '), allOffFrames().toHex(' '));
  EXPECT_EQ(plc.connections, 1);
  plc.received.clear();

  // Once connected, single coils go out at once.
  v.PlcWriteCoil(true, 3);
  // One coil frame is 12 bytes long.
  ASSERT_TRUE(waitUntil([&] { return plc.received.size() >= 12; }));
  EXPECT_EQ(plc.received, CoilWriteFrame(3, true));
  plc.received.clear();

  // Emptied so that the positions looked up later count from the shutdown alone.
  f.log->clear();
  auto watch = [&](QObject* o, const QString& name) {
    // The log and the name are captured by value because the connection outlives this call. The
    // signal comes from the QObject destructor, when the derived object is already gone, so the
    // handler must not touch the object itself.
    QObject::connect(o, &QObject::destroyed, [log = f.log, name] { *log << name; });
  };
  for (int i = 0; i < ViewRecord::kCameraCount; ++i) {
    watch(v.m_pLive[i], QStringLiteral("unit"));
    auto* popup = dynamic_cast<CDlgPopUp*>(v.m_pLive[i]->m_pPopup.get());
    ASSERT_NE(popup, nullptr);
    watch(popup, QStringLiteral("popup"));
  }
  watch(v.m_pDlgView, QStringLiteral("grid"));
  watch(v.m_pDlgSubView, QStringLiteral("second window"));
  watch(v.m_pDlgChart, QStringLiteral("trend"));
  watch(v.m_pDlgInfo, QStringLiteral("panel"));
  watch(v.m_pDlgList, QStringLiteral("list"));
  watch(v.m_pPlcClient, QStringLiteral("plc closed"));
  watch(v.m_pServer, QStringLiteral("modbus server"));

  v.Shutdown();
  EXPECT_EQ(g_pMainView, nullptr);
  EXPECT_EQ(g_pViewRecord, nullptr);

  const QStringList log = f.log->entries();
  ASSERT_EQ(log.count(QStringLiteral("unit")), ViewRecord::kCameraCount);
  // The last unit is the dividing line: a window logged before it would have gone while a unit was
  // still alive.
  const int lastUnit = int(log.lastIndexOf(QStringLiteral("unit")));
  // Each popup goes with its unit, before any window.
  ASSERT_EQ(log.count(QStringLiteral("popup")), ViewRecord::kCameraCount);
  // A unit reports its end after its members are gone, so its popup is logged first. With two
  // units the log reads popup, unit, popup, unit, and the last popup stands before the last unit.
  EXPECT_LT(int(log.lastIndexOf(QStringLiteral("popup"))), lastUnit);
  for (const char* window : {"grid", "second window", "trend", "panel", "list"}) {
    // indexOf gives -1 for a window that was never destroyed, which the next check catches before
    // positions are compared.
    const int at = int(log.indexOf(QString::fromLatin1(window)));
    ASSERT_GE(at, 0) << window;
    EXPECT_GT(at, lastUnit) << window;
  }
  const int server = int(log.indexOf(QStringLiteral("modbus server")));
  const int plcClosed = int(log.indexOf(QStringLiteral("plc closed")));
  EXPECT_GT(server, lastUnit);
  EXPECT_GT(plcClosed, server);
  // Lamp and signal device close last, the signal device after the lamp.
  ASSERT_GE(log.size(), 2);
  EXPECT_EQ(log[log.size() - 2], QStringLiteral("lamp close"));
  EXPECT_EQ(log.back(), QStringLiteral("signal 0261 0055aa470000000000"));

  // The eight off frames reach the module before its connection closes.
  ASSERT_TRUE(waitUntil([&] { return plc.closes == 1; }));
  // The bytes were cleared after the single coil write, so this is exactly one set of off frames,
  // sent by the shutdown.
  EXPECT_EQ(plc.received.toHex(' '), allOffFrames().toHex(' '));

  // A second shutdown (the destructor) does nothing more.
  f.log->clear();
  f.view.reset();
  EXPECT_TRUE(f.log->entries().isEmpty());
}

TEST(ViewShutdown, NoPlcConnectionMeansNoFrames) {
  PlcPeer plc;
  // The fixture still gets the peer's port, so an unwanted connection would arrive there and be
  // counted.
  ViewFixture f(ViewFixture::baseSettings(), plc.port());
  ASSERT_TRUE(f.start());
  f.view->LinkAll();  // PLC_USE is not set
  EXPECT_EQ(f.view->m_pPlcClient, nullptr);
  f.view->Shutdown();
  pump(50);
  EXPECT_EQ(plc.connections, 0);
  // The signal device is switched off last even when there is no PLC to tell.
  EXPECT_EQ(f.log->entries().back(), QStringLiteral("signal 0261 0055aa470000000000"));
}
