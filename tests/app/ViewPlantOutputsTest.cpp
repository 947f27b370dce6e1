// The per-second plant outputs as the view sends them: lamp and signal
// device, PLC coils, the meter line and the measuring cycles, each to a real
// peer on loopback (the USB devices through their recording stand-ins).
#include <gtest/gtest.h>
#include <QLabel>
#include <QPointer>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>

#include "PlcModule.h"
#include "PtyPair.h"
#include "ViewFixture.h"
#include "app/CDlgInfo.h"
#include "app/CDlgSet.h"
#include "camera/AlarmOutputs.h"
#include "camera/CDlgLive.h"
#include "links/CClientSock.h"
#include "links/CSeverSock2.h"
#include "links/CoilWriteFrame.h"
#include "monitor/CDlgView.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <functional>

using testsupport::waitUntil;

namespace {

void setCamera(CYRALumetView& v, int index, int level, int plcOutput = 0) {
  CDlgLive* unit = v.m_pLive[index];
  std::lock_guard<std::mutex> hold(unit->m_lock);
  unit->m_bConnected = 1;
  unit->m_nAlarmLevel = level;
  unit->m_nDO = plcOutput;
}

// The tests step the seconds themselves: the information panel, whose tick
// would step them too, goes.
CYRALumetView& startedView(ViewFixture& f) {
  EXPECT_TRUE(f.start());
  delete f.view->m_pDlgInfo;
  f.view->m_pDlgInfo = nullptr;
  return *f.view;
}

QString lamp(const char* hex) { return QStringLiteral("lamp write %1").arg(QLatin1String(hex)); }
QString signal(const char* hex) { return QStringLiteral("signal 0261 %1").arg(QLatin1String(hex)); }

// A peer the view connects to: takes the first connection and collects bytes.
struct Peer {
  QTcpServer server;
  QTcpSocket* socket = nullptr;
  QByteArray got;

  Peer() { server.listen(QHostAddress::LocalHost, 0); }
  bool accept() {
    if (!waitUntil([&] { return server.hasPendingConnections(); })) return false;
    socket = server.nextPendingConnection();
    return true;
  }
  QByteArray read(int bytes) {
    waitUntil([&] {
      got += socket->readAll();
      return got.size() >= bytes;
    });
    return got.left(bytes);
  }
};

// The shown status text of the input line: a label across the top of the
// form, above the windows there, holding the text of the last message.
QLabel* shownLineStatus(CYRALumetView& v) {
  for (QLabel* label : v.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (!label->text().isEmpty() && label->text() == v.lineStatus()) return label;
  return nullptr;
}

// Links the view, whose Siemens controller is `siemens`, and waits for the
// connection to stand.
bool linkSiemens(CYRALumetView& v, Peer& siemens) {
  v.LinkAll();
  return siemens.accept() &&
         waitUntil([&] { return v.m_pSiemensClient->state() == QAbstractSocket::ConnectedState; });
}

// Connects the input-line device to the view's input-line server.
bool connectLineDevice(CYRALumetView& v, QTcpSocket& device) {
  device.connectToHost(QHostAddress::LocalHost, v.m_pServer2->serverPort());
  return waitUntil([&] { return !v.m_pLineClient.isNull(); });
}

}  // namespace

// The entries of one device in a log.
static QStringList entriesOf(const EventLog& log, const QString& device) {
  QStringList found;
  for (const QString& e : log->entries())
    if (e.startsWith(device)) found << e;
  return found;
}

TEST(ViewPlantOutputs, LampAndSignalFollowTheAlarmLevels) {
  ViewFixture f(ViewFixture::baseSettings() + "TOWER_USE=1\n");
  CYRALumetView& v = startedView(f);
  ASSERT_TRUE(v.startupComplete());
  ASSERT_TRUE(waitUntil([&] { return !entriesOf(f.log, "signal").isEmpty(); }));  // on

  const QStringList lamps{lamp("000001646400"), lamp("000100646401"), lamp("010000646403")};
  const QStringList states[] = {{signal("0055aa450004000000"), signal("0055aa4500ff000000")},
                                {signal("0055aa450003000000"), signal("0055aa455501000000")},
                                {signal("0055aa450002000000"), signal("0055aa450001000000")}};

  setCamera(v, 9, 4);  // flame alone: normal
  f.log->clear();
  v.runPlantOutputs();
  EXPECT_EQ(entriesOf(f.log, "lamp"), lamps.mid(0, 1));
  ASSERT_TRUE(waitUntil([&] { return entriesOf(f.log, "signal") == states[0]; }));

  setCamera(v, 3, 1);
  setCamera(v, 7, 2);
  setCamera(v, 8, 1);  // after the danger camera: not shown
  f.log->clear();
  v.runPlantOutputs();
  // The lamp shows every state of the second at once.
  EXPECT_EQ(entriesOf(f.log, "lamp"), lamps);
  // The signal device's worker writes only the newest state waiting: the
  // danger state comes last, and what came before it are whole states of the
  // same second, in their order.
  ASSERT_TRUE(waitUntil([&] {
    const QStringList written = entriesOf(f.log, "signal");
    return written.size() >= 2 && written.mid(written.size() - 2) == states[2];
  }));
  const QStringList written = entriesOf(f.log, "signal");
  ASSERT_EQ(written.size() % 2, 0);
  int previous = -1;
  for (qsizetype at = 0; at < written.size(); at += 2) {
    int state = 0;
    while (state < 3 && written.mid(at, 2) != states[state]) ++state;
    ASSERT_LT(state, 3) << written.join(", ").toStdString();
    EXPECT_GT(state, previous);
    previous = state;
  }

  v.m_bTowerUse = 0;
  f.log->clear();
  v.runPlantOutputs();
  testsupport::pump(50);
  EXPECT_TRUE(f.log->entries().isEmpty());
}

// The PLC module on loopback, linked, its all-off on connecting read.
class PlcOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(v.startupComplete());
    v.LinkAll();
    ASSERT_TRUE(plc.accept());
    ASSERT_EQ(plc.read(allOffFrames().size()), allOffFrames());
    plc.got.clear();
  }

  Peer plc;
  ViewFixture f{ViewFixture::plcAndCheckerSettings(1), plc.server.serverPort()};
  CYRALumetView& v = startedView(f);
};

TEST_F(PlcOutputs, FirstDangerCoilThenAllOff) {
  setCamera(v, 1, 2, 3);
  setCamera(v, 4, 2, 5);
  v.runPlantOutputs();
  v.runPlantOutputs();  // again every second
  const QByteArray coil3 = CoilWriteFrame(3, true);
  EXPECT_EQ(plc.read(2 * coil3.size()), coil3 + coil3);
  plc.got.clear();

  setCamera(v, 1, 0, 3);
  setCamera(v, 4, 0, 5);
  v.runPlantOutputs();
  EXPECT_EQ(plc.read(allOffFrames().size()), allOffFrames());
}

TEST_F(PlcOutputs, SilentConnectionIsRebuiltAfter30Seconds) {
  QTcpSocket* first = plc.socket;
  CClientSock* firstClient = v.m_pPlcClient;

  v.m_nPlcSilence = 29;
  v.runPlantOutputs();  // 30: not yet
  EXPECT_EQ(v.m_nPlcSilence, 30);
  EXPECT_EQ(v.m_pPlcClient, firstClient);
  v.runPlantOutputs();  // 31: rebuilt
  EXPECT_EQ(v.m_nPlcSilence, 0);
  ASSERT_TRUE(plc.accept());
  EXPECT_NE(plc.socket, first);
  EXPECT_TRUE(waitUntil([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
  plc.got.clear();
  // The new connection starts all off.
  EXPECT_EQ(plc.read(allOffFrames().size()), allOffFrames());

  // Anything from the module is a sign of life.
  v.m_nPlcSilence = 20;
  plc.socket->write("x");
  EXPECT_TRUE(waitUntil([&] { return v.m_nPlcSilence == 0; }));
}

TEST(ViewPlantOutputs, InputLineTriggersACycleWhoseFrameReachesTheController) {
  Peer siemens;
  ViewFixture f(ViewFixture::baseSettings() +
                "SIMENS_USE=1\nSIMENS_IP=127.0.0.1\nSIMENS_DELAY=1\nSIMENS_INTERVAL=0\n"
                "SIMENS_COUNT=2\n");
  f.view->setLinkPorts(LinkPorts{0, 502, siemens.server.serverPort()});
  CYRALumetView& v = startedView(f);
  ASSERT_TRUE(v.startupComplete());
  ASSERT_TRUE(linkSiemens(v, siemens));

  setCamera(v, 0, 0);
  setCamera(v, 2, 2);
  v.m_pLive[2]->m_bAlarmActive = 1;
  // Camera 2 has no camera link: its slots keep these values.
  v.m_SiemensLine.lines[2].averageSamples = {25.375f, 25.375f};
  v.m_SiemensLine.lines[2].maximumSamples = {41.25f, 41.25f};

  QTcpSocket device;
  ASSERT_TRUE(connectLineDevice(v, device));
  QByteArray message(31, '\0');
  message[4] = 1;  // line 2
  device.write(message);
  ASSERT_TRUE(waitUntil([&] { return v.m_SiemensLine.lines[2].trigger == 1; }));
  EXPECT_EQ(v.lineStatus(), QStringLiteral("1(31):0 0 0 0 1 0 0 0 0"));
  for (int k = 0; k < SiemensLineData::kLines; ++k) {
    if (k == 2) continue;
    EXPECT_EQ(v.m_SiemensLine.lines[size_t(k)].trigger, 0) << k;
  }

  v.runPlantOutputs();  // delay
  v.runPlantOutputs();  // first sample
  EXPECT_TRUE(siemens.socket->bytesAvailable() == 0);
  v.runPlantOutputs();  // second sample: the frame
  const QByteArray expected = QByteArray::fromHex(
      "00 00 00 00 00 FD 00 00 00 00"
      "00 01 00 00 00 01 00 00 00 00"
      "00 00 00 00 00 01 00 00 00 00"
      "00 00 00 00 01 9C 00 00 00 00"
      "00 01 00 02 00 00 00 00 00 01");
  EXPECT_EQ(siemens.read(50).toHex(' '), expected.toHex(' '));
  EXPECT_TRUE(v.lineStatus().isEmpty());
  EXPECT_EQ(v.m_SiemensLine.lines[2].trigger, 0);
}

// A controller that streams zeros without end once filled the process's
// memory: what it sends is read as it comes, counted and dropped, and the
// connection still carries the frames to it.
TEST(ViewPlantOutputs, WhatTheSiemensControllerSendsIsReadCountedAndDropped) {
  Peer siemens;
  ViewFixture f(ViewFixture::baseSettings() + "SIMENS_USE=1\nSIMENS_IP=127.0.0.1\n");
  f.view->setLinkPorts(LinkPorts{0, 502, siemens.server.serverPort()});
  CYRALumetView& v = startedView(f);
  ASSERT_TRUE(v.startupComplete());
  ASSERT_TRUE(linkSiemens(v, siemens));

  constexpr qint64 kChunk = 1 << 20;
  constexpr int kChunks = 32;
  for (int i = 0; i < kChunks; ++i) {
    siemens.socket->write(QByteArray(kChunk, '\0'));
    // Never more than a few chunks in flight: the view reads as they come.
    ASSERT_TRUE(waitUntil([&] { return siemens.socket->bytesToWrite() < 4 * kChunk; }, 20000));
  }
  ASSERT_TRUE(waitUntil([&] { return v.m_nSiemensBytesDropped == kChunk * kChunks; }, 20000));
  EXPECT_EQ(v.m_pSiemensClient->bytesAvailable(), 0);

  v.m_pAlarmOutputs->SendSiemensAlarm(QByteArray(50, '\x07'));
  EXPECT_EQ(siemens.read(50), QByteArray(50, '\x07'));
}

// Cameras 1 to 5 show the latest measuring-cycle result of their line in
// their cell, green, at the picture's top right.
TEST(ViewPlantOutputs, LineResultIsDrawnInItsCamerasCell) {
  ViewFixture f(ViewFixture::baseSettings() + "SIMENS_USE=1\nSIMENS_IP=\n");
  CYRALumetView& v = startedView(f);
  ASSERT_TRUE(v.startupComplete());
  v.SetGridLayout(2);
  CDlgView& grid = *v.m_pDlgView;
  ASSERT_GT(grid.imageWidth(), 30);
  CDlgLive& unit = *v.m_pLive[2];
  unit.m_matThermal = cv::Mat(120, 160, CV_8UC1, cv::Scalar(180));
  unit.m_nOptionA = 0;
  unit.m_nOptionP = 0;  // grey: no green of its own
  ASSERT_GE(unit.m_nMainCell, 0);
  const QColor green(0, 255, 0);
  // The tick asks for the cell's picture, the worker makes it, the next tick
  // shows it with the line's value over it.
  auto valueArea = [&] {
    v.m_pAlarmOutputs->DrawCamera(2);
    unit.MakeCellPictures();
    v.m_pAlarmOutputs->DrawCamera(2);
    return grid.cellPicture(unit.m_nMainCell).copy(QRect(grid.imageWidth() - 30, 10, 30, 16));
  };
  auto greenIn = [&](const QImage& area) {
    int n = 0;
    for (int y = 0; y < area.height(); ++y)
      for (int x = 0; x < area.width(); ++x) n += area.pixelColor(x, y) == green;
    return n;
  };

  v.m_SiemensLine.lines[2].averageResult = 354;
  const QImage first = valueArea();
  EXPECT_GT(greenIn(first), 0);
  // The text follows the line's result, not some other number.
  v.m_SiemensLine.lines[2].averageResult = -15;
  const QImage second = valueArea();
  EXPECT_GT(greenIn(second), 0);
  EXPECT_NE(first, second);
  v.m_SiemensLine.lines[2].averageResult = 354;
  EXPECT_EQ(valueArea(), first);

  v.m_bSiemensUse = 0;
  EXPECT_EQ(greenIn(valueArea()), 0);
}

TEST(ViewPlantOutputs, InputLineStatusIsShownAtopTheFormUntilASiemensAlarmFrame) {
  Peer siemens;
  ViewFixture f(ViewFixture::baseSettings() + "SIMENS_USE=1\nSIMENS_IP=127.0.0.1\n");
  f.view->setLinkPorts(LinkPorts{0, 502, siemens.server.serverPort()});
  CYRALumetView& v = startedView(f);
  ASSERT_TRUE(v.startupComplete());
  v.resize(1200, 700);
  v.show();

  QTcpSocket device;
  ASSERT_TRUE(connectLineDevice(v, device));
  device.write(QByteArray(31, '\xFF'));
  ASSERT_TRUE(waitUntil([&] { return !v.lineStatus().isEmpty(); }));
  EXPECT_EQ(v.lineStatus(), QStringLiteral("1(31):-1 -1 -1 -1 -1 -1 -1 -1 -1"));
  QLabel* label = shownLineStatus(v);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->y(), 0);
  EXPECT_EQ(label->width(), v.width());
  // Drawn over the camera list and the trend, which start 5 pixels down.
  EXPECT_EQ(v.children().last(), label);

  // Without a connection to the controller no frame goes and the text stays.
  v.m_pAlarmOutputs->SendSiemensAlarm(QByteArray(50, '\x02'));
  EXPECT_FALSE(v.lineStatus().isEmpty());

  ASSERT_TRUE(linkSiemens(v, siemens));
  v.m_pAlarmOutputs->SendSiemensAlarm(QByteArray(50, '\x02'));
  EXPECT_EQ(siemens.read(50), QByteArray(50, '\x02'));
  EXPECT_TRUE(v.lineStatus().isEmpty());
  EXPECT_FALSE(label->isVisible());
}

TEST(ViewPlantOutputs, InputLineDeviceClosingInOrderIsASignOfLife) {
  ViewFixture f(ViewFixture::baseSettings() + "SIMENS_USE=1\nSIMENS_IP=\n");
  CYRALumetView& v = startedView(f);
  ASSERT_TRUE(v.startupComplete());
  QTcpSocket device;
  ASSERT_TRUE(connectLineDevice(v, device));
  ASSERT_TRUE(
      waitUntil([&] { return v.m_pLineClient->state() == QAbstractSocket::ConnectedState; }));
  v.m_nLineSilence = 4;
  device.disconnectFromHost();
  ASSERT_TRUE(waitUntil([&] {
    return v.m_pLineClient.isNull() ||
           v.m_pLineClient->state() == QAbstractSocket::UnconnectedState;
  }));
  EXPECT_EQ(v.m_nLineSilence, 0);
}

TEST(ViewPlantOutputs, SilentInputLineServerIsRebuilt) {
  ViewFixture f(ViewFixture::baseSettings() + "SIMENS_USE=1\nSIMENS_IP=\n");
  CYRALumetView& v = startedView(f);
  ASSERT_TRUE(v.startupComplete());
  QTcpSocket device;
  ASSERT_TRUE(connectLineDevice(v, device));

  // A short message counts as a sign of life and triggers nothing.
  v.m_nLineSilence = 4;
  QByteArray shortMessage(30, '\0');
  shortMessage[0] = 1;
  device.write(shortMessage);
  ASSERT_TRUE(waitUntil([&] { return v.m_nLineSilence == 0; }));
  EXPECT_EQ(v.m_SiemensLine.lines[0].trigger, 0);

  // Watched through a guarded pointer: the replacement may be made at the
  // address the old server freed, so addresses cannot tell them apart.
  const QPointer<CSeverSock2> oldServer = v.m_pServer2;
  v.m_nLineSilence = 4;
  v.runPlantOutputs();
  EXPECT_FALSE(oldServer.isNull());
  v.runPlantOutputs();  // the sixth silent second
  EXPECT_EQ(v.m_nLineSilence, 0);
  EXPECT_TRUE(oldServer.isNull());
  ASSERT_NE(v.m_pServer2, nullptr);
  EXPECT_TRUE(v.m_pLineClient.isNull());
  EXPECT_TRUE(v.m_pServer2->isListening());
  EXPECT_TRUE(waitUntil([&] { return device.state() == QAbstractSocket::UnconnectedState; }));

  // The device connects again to the new server.
  QTcpSocket again;
  again.connectToHost(QHostAddress::LocalHost, v.m_pServer2->serverPort());
  EXPECT_TRUE(waitUntil([&] { return !v.m_pLineClient.isNull(); }));
}

TEST(ViewPlantOutputs, MeterLineGoesRoundTheFourChannels) {
  PtyPair pty;
  ASSERT_TRUE(pty.ready());
  qputenv("YRALUMET_COM_DEVICE", pty.programEnd.toLocal8Bit());
  ViewFixture f(ViewFixture::baseSettings() + "[AMPERE]\nCOM=1\n");
  CYRALumetView& v = startedView(f);
  ASSERT_TRUE(v.startupComplete());
  g_nMeterChannel = 0;
  // Before linking the port is closed: nothing written, the channel stays.
  v.runPlantOutputs();
  EXPECT_EQ(g_nMeterChannel, 0);

  v.LinkAll();
  qunsetenv("YRALUMET_COM_DEVICE");
  ASSERT_TRUE(v.m_ComPort.isOpen());
  QSerialPort meter(pty.deviceEnd);
  ASSERT_TRUE(meter.open(QIODevice::ReadOnly));

  setCamera(v, 0, 0);
  setCamera(v, 2, 0);
  v.m_pLive[0]->m_fMax = 200.0f;
  v.m_pLive[2]->m_fMax = -10.0f;
  g_nMeterChannel = 0;
  for (int s = 0; s < 5; ++s) v.runPlantOutputs();  // channels 0, 1, 2, 3, 0
  EXPECT_EQ(g_nMeterChannel, 1);
  const QByteArray expected("20 set vout0 5.000\r20 set vout2 -0.250\r20 set vout0 5.000\r");
  EXPECT_EQ(readPty(meter, expected.size()), expected);

  v.Unlink();
  EXPECT_FALSE(v.m_ComPort.isOpen());
  v.runPlantOutputs();
  EXPECT_EQ(g_nMeterChannel, 1);
}

// The PLC module itself (libmodbus) behind the view, its outputs read as the
// module holds them. An output left on while nothing drives it any more
// stays on at the plant: Unlink, switching PLC use off and the shutdown each
// switch coils 0 to 7 off, and what still drives the outputs afterwards
// leaves them off although a camera is still in danger.
TEST(ViewPlantOutputs, EveryWayOutOfThePlcLinkLeavesItsOutputsOff) {
  const struct {
    const char* what;
    std::function<void(CYRALumetView&)> leave;
    bool connectionCloses;
  } ways[] = {
      {"Unlink", [](CYRALumetView& v) { v.Unlink(); }, true},
      {"PLC use unticked and applied",
       [](CYRALumetView& v) {
         CDlgSet dialog(v);
         dialog.plcUse->setChecked(false);
         dialog.OnBnClickedApply();
       },
       false},
      {"shutdown", [](CYRALumetView& v) { v.Shutdown(); }, true},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    RecordingMessageService messages;
    PlcModule plc;
    ASSERT_NE(plc.port(), 0);
    ViewFixture f{ViewFixture::plcAndCheckerSettings(1), plc.port()};
    CYRALumetView& v = startedView(f);
    v.LinkAll();
    // Linking switches every output off: eight requests.
    ASSERT_TRUE(waitUntil([&] { return plc.requests() >= PlcModule::kCoils; }));
    setCamera(v, 0, 2, 0);  // a camera in danger on coil 0
    v.runPlantOutputs();
    v.PlcWriteCoil(true, 7);
    ASSERT_TRUE(waitUntil([&] { return plc.coil(0) && plc.coil(7); }));

    way.leave(v);
    EXPECT_TRUE(waitUntil([&] {
      for (int c = 0; c < PlcModule::kCoils; ++c)
        if (plc.coil(c)) return false;
      return true;
    }));
    const int requests = plc.requests();
    v.runPlantOutputs();  // the next second: the camera is still in danger
    testsupport::pump(100);
    EXPECT_FALSE(plc.coil(0));
    EXPECT_EQ(plc.requests(), requests);
    if (way.connectionCloses) {
      EXPECT_EQ(v.m_pPlcClient, nullptr);
      EXPECT_TRUE(waitUntil([&] { return plc.closes() == 1; }));
    }
    EXPECT_EQ(plc.connections(), 1);
    EXPECT_TRUE(messages.shown.empty());
  }
}
