// The per-second plant outputs as the view sends them: lamp and signal
// device, PLC coils, the meter line and the measuring cycles, each to a real
// peer on loopback (the USB devices through their recording stand-ins).
#include <gtest/gtest.h>
#include <QLabel>
#include <QPointer>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>

#include "ModbusPeer.h"
#include "PlcModule.h"
#include "PtyPair.h"
#include "ViewFixture.h"
#include "app/CDlgInfo.h"
#include "app/CDlgSet.h"
#include "camera/AlarmOutputs.h"
#include "camera/CDlgLive.h"
#include "links/CClientSock.h"
#include "links/CSeverSock.h"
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

// Only the PLC's own words clear its silence: a Modbus client's request, read
// and answered in the same handler, says nothing about the PLC.
TEST_F(PlcOutputs, OnlyThePlcsOwnWordsAreItsSignOfLife) {
  linkWithoutCamera(*v.m_pLive[2]);
  ModbusPeer scada(v.m_pServer->serverPort());
  ASSERT_TRUE(scada.connected());
  v.m_nPlcSilence = 20;
  EXPECT_EQ(scada.read(3, 0, 0).rc, 1);
  testsupport::pump(20);
  EXPECT_EQ(v.m_nPlcSilence, 20);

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
// module holds them. Leaving the link leaves the plant's outputs as they
// are: Unlink closes the connection without a frame, and unticking PLC use
// changes no link and sends nothing. The shutdown switches coils 0 to 7 off
// before it closes, and a Link switches them off on its new connection.
TEST(ViewPlantOutputs, LeavingThePlcLinkSendsNothingButTheShutdownsAndLinksAllOff) {
  const struct {
    const char* what;
    std::function<void(CYRALumetView&)> leave;
    bool allOff;      // the module hears coils 0 to 7 switched off
    int connections;  // connections taken by the module in all
    int closes;       // connections the view closed
    bool keepsOne;    // the view has a connection afterwards
  } ways[] = {
      {"Unlink", [](CYRALumetView& v) { v.Unlink(); }, false, 1, 1, false},
      {"PLC use unticked and applied",
       [](CYRALumetView& v) {
         CDlgSet dialog(v);
         dialog.plcUse->setChecked(false);
         dialog.OnBnClickedApply();
       },
       false, 1, 0, true},
      {"shutdown", [](CYRALumetView& v) { v.Shutdown(); }, true, 1, 1, false},
      {"Link again", [](CYRALumetView& v) { v.LinkAll(); }, true, 2, 1, true},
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
    ASSERT_TRUE(waitUntil([&] { return plc.requests() == PlcModule::kCoils + 2; }));

    way.leave(v);
    if (way.allOff) {
      ASSERT_TRUE(waitUntil([&] { return plc.requests() == 2 * PlcModule::kCoils + 2; }));
      for (int c = 0; c < PlcModule::kCoils; ++c) EXPECT_FALSE(plc.coil(c)) << c;
    }
    EXPECT_EQ(v.m_pPlcClient != nullptr, way.keepsOne);
    EXPECT_TRUE(waitUntil([&] { return plc.closes() == way.closes; }));
    testsupport::pump(100);
    QByteArray heard;
    for (const PlcModule::Frame& frame : plc.frames()) heard += frame.bytes;
    const QByteArray before = allOffFrames() + CoilWriteFrame(0, true) + CoilWriteFrame(7, true);
    EXPECT_EQ(heard.toHex(' '), (before + (way.allOff ? allOffFrames() : QByteArray())).toHex(' '));
    EXPECT_EQ(plc.coil(0) && plc.coil(7), !way.allOff);
    EXPECT_EQ(plc.connections(), way.connections);
    EXPECT_EQ(plc.closes(), way.closes);
    EXPECT_TRUE(messages.shown.empty());
  }
}

// Seconds of plant outputs stepped by the test, the event loop running
// between them for the module's answers and a Modbus client's polls.
class PlcWatchdog : public ::testing::Test {
 protected:
  static constexpr int kDangerCoil = 5;

  void link(const PlcModule& plc) {
    f = std::make_unique<ViewFixture>(ViewFixture::plcAndCheckerSettings(1), plc.port());
    v = &startedView(*f);
    v->LinkAll();
    ASSERT_TRUE(waitUntil([&] { return plc.requests() >= PlcModule::kCoils; }));
    setCamera(*v, 0, 2, kDangerCoil);
  }
  void second(int pumpMs) {
    v->runPlantOutputs();
    testsupport::pump(pumpMs);
  }

  std::unique_ptr<ViewFixture> f;
  CYRALumetView* v = nullptr;
};

// Only the module's answer is its sign of life. One that answers every frame
// keeps its connection and its output however long the alarm lasts; one that
// reads every frame and says nothing (its Modbus task hung while its system
// still takes, and acknowledges, what is sent) is rebuilt after 31 silent
// seconds, and the new connection starts all off before the output goes on
// again.
TEST_F(PlcWatchdog, AModuleIsKeptWhileItAnswersAndRebuiltAfter31SilentSeconds) {
  const struct {
    const char* what;
    bool answers;
    int seconds;      // stepped, at most
    int connections;  // taken by the module in all
  } cases[] = {{"answers", true, 120, 1}, {"says nothing", false, 40, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlcModule::Options options;
    options.answers = c.answers;
    options.acknowledgesAtOnce = true;
    PlcModule plc(options);
    ASSERT_NE(plc.port(), 0);
    link(plc);
    const QPointer<CClientSock> first = v->m_pPlcClient;
    int seconds = 0;
    for (; !first.isNull() && seconds < c.seconds; ++seconds) {
      second(20);
      ASSERT_TRUE(first.isNull() || waitUntil([&] { return plc.coil(kDangerCoil); }))
          << "second " << seconds;
    }
    if (c.connections == 1) {
      EXPECT_FALSE(first.isNull());
      EXPECT_EQ(plc.closes(), 0);
      // Nothing but the output on, once a second, after the link's all-off.
      ASSERT_TRUE(waitUntil([&] { return plc.requests() == PlcModule::kCoils + c.seconds; }));
      const std::vector<PlcModule::Frame> frames = plc.frames();
      for (size_t k = PlcModule::kCoils; k < frames.size(); ++k)
        EXPECT_EQ(frames[k].bytes, CoilWriteFrame(kDangerCoil, true)) << k;
    } else {
      EXPECT_TRUE(first.isNull());
      EXPECT_EQ(seconds, 31);
      second(20);
      ASSERT_TRUE(waitUntil([&] { return plc.connections() == 2; }));
      const QByteArray onAgain = allOffFrames() + CoilWriteFrame(kDangerCoil, true);
      ASSERT_TRUE(waitUntil([&] {
        QByteArray heard;
        for (const PlcModule::Frame& frame : plc.frames())
          if (frame.connection == 2) heard += frame.bytes;
        return heard == onAgain;
      }));
      EXPECT_TRUE(plc.coil(kDangerCoil));
    }
    EXPECT_EQ(plc.connections(), c.connections);
    f.reset();
  }
}

// The module resets its connection during an alarm while SCADA polls once a
// second: the polls are no sign of the PLC's life, so the connection is
// rebuilt after 31 silent seconds and the outputs follow the cameras again.
TEST_F(PlcWatchdog, AConnectionTheModuleResetsIsRebuiltWhileAModbusClientPolls) {
  PlcModule plc;
  ASSERT_NE(plc.port(), 0);
  link(plc);
  linkWithoutCamera(*v->m_pLive[2]);
  ModbusPeer scada(v->m_pServer->serverPort());
  ASSERT_TRUE(scada.connected());
  auto pollAndStep = [&] {
    EXPECT_EQ(scada.read(3, 0, 0).rc, 1);
    second(20);
  };
  for (int s = 0; s < 3; ++s) pollAndStep();
  ASSERT_TRUE(waitUntil([&] { return plc.coil(kDangerCoil); }));

  plc.resetConnection();
  ASSERT_TRUE(
      waitUntil([&] { return v->m_pPlcClient->state() == QAbstractSocket::UnconnectedState; }));
  const QPointer<CClientSock> first = v->m_pPlcClient;
  int seconds = 0;
  for (; !first.isNull() && seconds < 40; ++seconds) pollAndStep();
  EXPECT_GE(seconds, 30);
  EXPECT_LE(seconds, 31);
  ASSERT_TRUE(waitUntil([&] { return plc.connections() == 2; }));
  // The new connection starts all off, and the next second switches the
  // danger camera's output on again; once it clears, everything goes off.
  ASSERT_TRUE(waitUntil([&] { return plc.requests() >= 3 + 2 * PlcModule::kCoils; }));
  pollAndStep();
  EXPECT_TRUE(waitUntil([&] { return plc.coil(kDangerCoil); }));
  setCamera(*v, 0, 0, kDangerCoil);
  pollAndStep();
  EXPECT_TRUE(waitUntil([&] { return !plc.coil(kDangerCoil); }));
}

// A module that stops reading stops taking frames once its buffers are full;
// the connection is then rebuilt, and what still waited for it on this side
// is dropped with it: when the module reads again it finds only what it had
// taken before, never the stale frames, and the new connection's all-off.
TEST_F(PlcWatchdog, AModuleThatStopsReadingIsRebuiltAndWhatWaitedNeverReachesIt) {
  // It says nothing, so that only what it reads can end the old connection.
  PlcModule::Options stalling;
  stalling.answers = false;
  stalling.receiveBufferBytes = 2048;
  PlcModule plc(stalling);
  ASSERT_NE(plc.port(), 0);
  link(plc);
  second(20);
  ASSERT_TRUE(waitUntil([&] { return plc.coil(kDangerCoil); }));
  ASSERT_TRUE(waitUntil([&] { return plc.requests() == PlcModule::kCoils + 1; }));

  plc.hang();
  // Frames pile up until the module's buffer is full; then what is written
  // stays on this side, not taken.
  const QPointer<CClientSock> first = v->m_pPlcClient;
  constexpr int kPiled = 2000;
  for (int k = 0; k < kPiled; ++k) v->PlcWriteCoil(true, kDangerCoil);
  testsupport::pump(200);
  int seconds = 0;
  for (; !first.isNull() && seconds < 40; ++seconds) second(50);
  ASSERT_TRUE(first.isNull());
  EXPECT_GE(seconds, 30);
  ASSERT_NE(v->m_pPlcClient, nullptr);

  setCamera(*v, 0, 0, kDangerCoil);
  plc.resume();
  ASSERT_TRUE(waitUntil([&] { return plc.connections() == 2; }));
  const int64_t beforeHang = (PlcModule::kCoils + 1) * 12;
  EXPECT_EQ(plc.bytesFrom(1) - beforeHang, plc.waitingAtResume());
  EXPECT_LT(plc.waitingAtResume(), kPiled * 12);  // the rest stayed on this side, and went
  // The new connection's all-off is the last word: the stale output stays off.
  ASSERT_TRUE(waitUntil([&] {
    const auto frames = plc.frames();
    return !frames.empty() && frames.back().connection == 2 &&
           frames.back().bytes == CoilWriteFrame(PlcModule::kCoils - 1, false);
  }));
  EXPECT_FALSE(plc.coil(kDangerCoil));
}
