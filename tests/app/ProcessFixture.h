#pragma once

// The application run as a plant runs it, in a child process, with real
// peers: stand-in cameras, a PLC module, PostgreSQL, an X server of the
// test's own. Shared by the tests of its stop, its PLC watchdog and its
// database link.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include "../camera/UnitFixtures.h"
#include "PgServer.h"
#include "PlcModule.h"
#include "ViewFixture.h"
#include "platform/SecretBox.h"

namespace processtest {

using testsupport::PgServer;
using testsupport::waitUntil;

inline constexpr int kWidth = 80, kHeight = 60;
inline constexpr qint64 kFrameBytes = kWidth * kHeight * 2;
inline constexpr int kCoil = 3;

// One stand-in camera of 80 x 60 with a visible camera, its ROI alarming at
// the danger level from the first frames; event recording of both sensors;
// the PLC on loopback, the camera's output on coil 3.
inline QByteArray settings(int cameraPort) {
  return ViewFixture::baseSettings() +
         "AUTOLINK=1\nSHIFT_END=1\nPLC_USE=1\nPLC_IP=127.0.0.1\nDELAY=0\n"
         "E_REC=1\nE_REC_IR=1\nE_REC_CMOS=1\nE_REC_LEVEL=2\n"
         "[CAM0]\nIP=127.0.0.2\nPORT=" +
         QByteArray::number(cameraPort) + "\nTYPE=80\nDUAL=1\nDO=" + QByteArray::number(kCoil) +
         "\n";
}
inline const QByteArray kRois =
    "[CAM0]\nENABLE_0=1\nMODE_0=0\nLV1_0=-50.0\nLV2_0=-40.0\nSX_0=0\nSY_0=0\nEX_0=80\nEY_0=60\n";

// The PLC I/O module: keeps every byte it is sent.
struct PlcPeer {
  PlcPeer() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received += s->readAll(); });
        QObject::connect(s, &QTcpSocket::disconnected, [this] { ++closes; });
      }
    });
  }
  QTcpServer server;
  QByteArray received;
  int closes = 0;
};

// What ffprobe makes of a video: tag, nominal rate, the frame count in the
// file's header ("N/A" without one) and the frames it decodes.
struct Probe {
  QString tag, rate, headerFrames;
  int frames = -1;
};
inline Probe probe(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"),
          {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
           "stream=codec_tag_string,r_frame_rate,nb_frames,nb_read_frames", "-of", "csv=p=0:s=|",
           path});
  Probe out;
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return out;
  const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('|');
  if (f.size() != 4) return out;
  out = {f[0], f[1], f[2], f[3].toInt()};
  return out;
}

// The application run as a plant runs it, in a child process.
class ProcessStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cameras.make({SimCameraType::T80x60}, 15, 1));
    home.write(QStringLiteral("YRALumet.ini"), settings(cameras.basePort));
    home.write(QStringLiteral("YRALumetRoi.ini"), kRois);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("YRALUMET_HOME"), home.path());
    env.insert(QStringLiteral("YRALUMET_LINK_BIND"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("YRALUMET_PLC_PORT"), QString::number(plc.server.serverPort()));
    env.insert(QStringLiteral("YRALUMET_LINE_PORT"), QStringLiteral("0"));
    env.insert(QStringLiteral("YRALUMET_SIEMENS_PORT"), QStringLiteral("0"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment = env;
  }
  void start() {
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(channels);
    app.start(program, {});
    ASSERT_TRUE(app.waitForStarted());
  }
  void TearDown() override {
    for (QProcess* p : {&app, &display}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->kill();
      p->waitForFinished();
    }
  }

  QStringList recordings(const QString& extension) const {
    QStringList out;
    QDirIterator it(home.path(), {"*." + extension}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
  }
  static qint64 binFrames(const QString& bin) { return (QFileInfo(bin).size() - 6) / kFrameBytes; }

  // The alarm has switched the camera's output on and an event segment with
  // both files is open and has frames.
  bool coilOnAndRecording() {
    return waitUntil(
        [&] {
          const bool on =
              module ? module->coil(kCoil) : plc.received.contains(CoilWriteFrame(kCoil, true));
          const QStringList avis = recordings("avi");
          return on && !avis.isEmpty() && binFrames(avis.last().chopped(4) + ".bin") >= 10;
        },
        90000);
  }
  bool ended() {
    return waitUntil([&] { return app.state() == QProcess::NotRunning; }, 60000);
  }

  // The PLC heard coils 0 to 7 switched off last, and every segment was
  // closed: whole thermal frames, and a video with its index and a picture for
  // each of them.
  void expectPlantOffAndRecordingsClosed() {
    ASSERT_TRUE(waitUntil([&] { return plc.closes > 0; }));
    EXPECT_TRUE(plc.received.endsWith(allOffFrames())) << plc.received.right(120).toHex(' ').data();
    expectRecordingsClosed();
  }
  void expectRecordingsClosed() {
    const QStringList avis = recordings("avi");
    ASSERT_FALSE(avis.isEmpty());
    for (const QString& avi : avis) {
      SCOPED_TRACE(avi.toStdString());
      const QString bin = avi.chopped(4) + ".bin";
      EXPECT_EQ((QFileInfo(bin).size() - 6) % kFrameBytes, 0);
      const Probe p = probe(avi);
      EXPECT_EQ(p.tag, "XVID");
      EXPECT_EQ(p.rate, "9/1");
      EXPECT_EQ(p.headerFrames, QString::number(p.frames));
      EXPECT_EQ(p.frames, binFrames(bin));
    }
  }

  // Runs the application on an X server of the test's own (skipped without
  // Xvfb), which the test can take away.
  void useOwnDisplay() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    // The server picks a free display and writes its number to standard output.
    display.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    ASSERT_TRUE(display.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return display.canReadLine(); }, 30000));
    const QString number = QString::fromLatin1(display.readLine()).trimmed();
    ASSERT_FALSE(number.isEmpty());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + number);
  }
  // The PLC played by a module that answers, as the real one does, instead
  // of the peer that only keeps the bytes.
  void usePlcModule(PlcModule& m) {
    module = &m;
    environment.insert(QStringLiteral("YRALUMET_PLC_PORT"), QString::number(m.port()));
  }

  QString program = QStringLiteral(YRALUMET_PROGRAM);
  // The program's standard error: passed through, or kept for the test.
  QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel;
  unittest::StandIns cameras;
  PlcPeer plc;
  PlcModule* module = nullptr;
  testsupport::ProgramHome home;
  QProcessEnvironment environment;
  QProcess app;
  QProcess display;  // an X server of the test's own, when one is used
};

// The database server hangs (every process of it stopped) while the
// database thread is inside an insert: a stop still switches the plant off,
// closes the recordings and ends the process, which never waits for the
// server. Once it has gone, the server answering again finds nothing to
// crash (the normal exit would have closed the connection from under the
// thread, waited for the driver's lock and died once the server answered).
class ProcessStopWithFrozenDatabase : public ProcessStopTest {
 protected:
  void SetUp() override {
    const QString why = PgServer::unavailableReason();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ProcessStopTest::SetUp();
    // No alarm until the test warms the scene: the row that hangs is the
    // alarm popup's, raised once the server is frozen.
    cameras.camera(0).scene().setHotSpot(false);
    cameras.camera(0).scene().setBackground(25.0f);
    home.write(QStringLiteral("YRALumet.ini"), settings(cameras.basePort) + databaseSettings());
    home.write(QStringLiteral("YRALumetRoi.ini"),
               "[CAM0]\nENABLE_0=1\nMODE_0=0\nLV1_0=40.0\nLV2_0=50.0\nSX_0=0\nSY_0=0\nEX_0=80\n"
               "EY_0=60\n");
    environment.insert(QStringLiteral("YRALUMET_ODBC_DRIVER"),
                       QString::fromLatin1(PgServer::kOdbcDriver));
  }

  // The database section: in use, on the test's server, its password kept
  // protected as the settings window keeps it.
  QByteArray databaseSettings() const {
    const QString keyFile = secret::keyFileIn(home.path());
    return "[DB]\nUSE=1\nIP=127.0.0.1\nPORT=" + QByteArray::number(server.port()) +
           "\nID=" + PgServer::kUser +
           "\nPW=" + secret::protect(QString::fromLatin1(PgServer::kPassword), keyFile).toLatin1() +
           "\n";
  }

  // The program on an X server of the test's own, `module` its PLC.
  void onOwnDisplayWith(PlcModule& module) {
    ASSERT_NE(module.port(), 0);
    usePlcModule(module);
    useOwnDisplay();
  }
  // The process ended as the display's loss ends it (exit code 1), with
  // every output off at `module`, its connection closed and every
  // recording closed.
  void expectStoppedForTheDisplaysLoss(const PlcModule& module) {
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1);
    for (int c = 0; c < PlcModule::kCoils; ++c) EXPECT_FALSE(module.coil(c)) << "coil " << c;
    EXPECT_GT(module.closes(), 0);
    expectRecordingsClosed();
  }

  // Linked to the database, then the server frozen and the camera in danger:
  // the popup's row holds the database thread in the server.
  void hangTheDatabaseThreadInAnInsert() {
    start();
    ASSERT_TRUE(waitUntil(
        [&] { return server.sessionsOf(QString::fromLatin1(PgServer::kUser)) == 1; }, 60000));
    server.freeze();
    cameras.camera(0).scene().setBackground(80.0f);
    ASSERT_TRUE(coilOnAndRecording());
    testsupport::pump(1000);  // the popup's row reaches the database thread
  }

  PgServer server;
};

// Eight stand-in cameras, the first three in danger from their first frames
// (the first one's output is coil 5), on an X screen of the test's own with
// the PLC module behind the program.
class ProcessStopAfterLink : public ProcessStopTest {
 protected:
  static constexpr int kCameras = 8, kAlarming = 3, kFirstCoil = 5;

  void SetUp() override {
    ProcessStopTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(cameras.make(QList<SimCameraType>(kCameras, SimCameraType::T80x60), 15));
    writeSettings();
    useOwnDisplay();
  }

  // `more` goes into the main section; the cameras after the first three
  // get the ROI levels `othersLevels` (by default never reached).
  void writeSettings(const QByteArray& more = {},
                     const QByteArray& othersLevels = "LV1_0=900.0\nLV2_0=950.0\n") {
    QByteArray ini = ViewFixture::baseSettings() +
                     "AUTOLINK=1\nSHIFT_END=8\nPLC_USE=1\nPLC_IP=127.0.0.1\nDELAY=0\n" + more;
    QByteArray rois;
    for (int k = 0; k < kCameras; ++k) {
      const QByteArray section = "[CAM" + QByteArray::number(k) + "]\n";
      ini += section + "IP=127.0.0.2\nPORT=" + QByteArray::number(cameras.basePort + k) +
             "\nTYPE=80\nDO=" + QByteArray::number((kFirstCoil + k) % PlcModule::kCoils) + "\n";
      const QByteArray levels =
          k < kAlarming ? QByteArray("LV1_0=-50.0\nLV2_0=-40.0\n") : othersLevels;
      rois += section + "ENABLE_0=1\nMODE_0=0\n" + levels + "SX_0=0\nSY_0=0\nEX_0=80\nEY_0=60\n";
    }
    home.write(QStringLiteral("YRALumet.ini"), ini);
    home.write(QStringLiteral("YRALumetRoi.ini"), rois);
  }

  // The toolbar's Link, clicked as the operator's mouse does: the X server
  // queues the click for the program, stopped or not.
  bool clickLink() {
    QProcess find;
    find.setProcessEnvironment(environment);
    find.start(QStringLiteral("xdotool"),
               {"search", "--name", "^" + CMainFrame::documentTitle() + " - "});
    if (!find.waitForFinished(10000)) return false;
    const QString window = QString::fromLatin1(find.readAllStandardOutput()).trimmed();
    if (window.isEmpty() || window.contains(QLatin1Char('\n'))) return false;
    QProcess click;
    click.setProcessEnvironment(environment);
    click.start(QStringLiteral("xdotool"),
                {"mousemove", "--window", window, "20", "20", "click", "1"});
    return click.waitForFinished(10000) && click.exitCode() == 0;
  }
};

}  // namespace processtest
