#include <gtest/gtest.h>
#include <modbus.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>

#include <csignal>

#include "../camera/UnitFixtures.h"
#include "PgServer.h"
#include "PlcModule.h"
#include "ViewFixture.h"
#include "WireCapture.h"
#include "links/CoilWriteFrame.h"
#include "platform/SecretBox.h"
#include "review/ReviewRecording.h"

using testsupport::PgServer;
using testsupport::waitUntil;

namespace {

constexpr int kWidth = 80, kHeight = 60;
constexpr qint64 kFrameBytes = kWidth * kHeight * 2;
constexpr int kCoil = 3;

// One stand-in camera of 80 x 60 with a visible camera, its ROI alarming at
// the danger level from the first frames; event recording of both sensors;
// the PLC on loopback, the camera's output on coil 3.
QByteArray settings(int cameraPort) {
  return ViewFixture::baseSettings() +
         "AUTOLINK=1\nSHIFT_END=1\nPLC_USE=1\nPLC_IP=127.0.0.1\nDELAY=0\n"
         "E_REC=1\nE_REC_IR=1\nE_REC_CMOS=1\nE_REC_LEVEL=2\n"
         "[CAM0]\nIP=127.0.0.2\nPORT=" +
         QByteArray::number(cameraPort) + "\nTYPE=80\nDUAL=1\nDO=" + QByteArray::number(kCoil) +
         "\n";
}
const QByteArray kRois =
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
Probe probe(const QString& path) {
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
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
  unittest::StandIns cameras;
  PlcPeer plc;
  PlcModule* module = nullptr;
  testsupport::ProgramHome home;
  QProcessEnvironment environment;
  QProcess app;
  QProcess display;  // an X server of the test's own, when one is used
};

// A service stop runs the shutdown: the PLC hears coils 0 to 7 switched off
// last, and every segment is closed with its video's index written.
TEST_F(ProcessStopTest, AStopSignalSwitchesThePlcOffAndClosesEveryRecording) {
  start();
  ASSERT_TRUE(coilOnAndRecording());
  app.terminate();  // SIGTERM
  ASSERT_TRUE(ended());
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  expectPlantOffAndRecordingsClosed();
}

// A hard kill: the .bin holds every frame up to the last, and the video
// what was encoded with it, readable by ffprobe and by the review.
TEST_F(ProcessStopTest, AHardKillLeavesEveryRecordingReadable) {
  start();
  ASSERT_TRUE(coilOnAndRecording());
  app.kill();  // SIGKILL
  ASSERT_TRUE(ended());
  EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);

  const QStringList avis = recordings("avi");
  ASSERT_FALSE(avis.isEmpty());
  for (const QString& avi : avis) {
    SCOPED_TRACE(avi.toStdString());
    const qint64 frames = binFrames(avi.chopped(4) + ".bin");
    const Probe p = probe(avi);
    EXPECT_EQ(p.tag, "XVID");
    EXPECT_EQ(p.rate, "9/1");
    // The kill may fall between a pass's thermal frame and its picture.
    EXPECT_GE(p.frames, frames - 1);
    EXPECT_LE(p.frames, frames);

    ReviewRecording review;
    ASSERT_TRUE(review.Open(avi));
    ASSERT_TRUE(review.thermalLoaded && review.visibleLoaded);
    EXPECT_EQ(qint64(review.values.size()) / (kWidth * kHeight), frames);
    int shown = 0;
    cv::Mat picture;
    while (review.video.read(picture)) ++shown;
    EXPECT_EQ(shown, p.frames);
  }
}

// The display goes (the X server ends, a logout): the windowing layer ends
// the process, and the plant is left as a stop leaves it.
TEST_F(ProcessStopTest, LosingTheDisplaySwitchesThePlcOffAndClosesEveryRecording) {
  useOwnDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  start();
  ASSERT_TRUE(coilOnAndRecording());
  display.kill();
  ASSERT_TRUE(ended());
  expectPlantOffAndRecordingsClosed();
}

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
    const QString keyFile = secret::keyFileIn(home.path());
    home.write(QStringLiteral("YRALumet.ini"),
               settings(cameras.basePort) + "[DB]\nUSE=1\nIP=127.0.0.1\nPORT=" +
                   QByteArray::number(server.port()) + "\nID=" + PgServer::kUser + "\nPW=" +
                   secret::protect(QString::fromLatin1(PgServer::kPassword), keyFile).toLatin1() +
                   "\n");
    home.write(QStringLiteral("YRALumetRoi.ini"),
               "[CAM0]\nENABLE_0=1\nMODE_0=0\nLV1_0=40.0\nLV2_0=50.0\nSX_0=0\nSY_0=0\nEX_0=80\n"
               "EY_0=60\n");
    environment.insert(QStringLiteral("YRALUMET_ODBC_DRIVER"),
                       QString::fromLatin1(PgServer::kOdbcDriver));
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

TEST_F(ProcessStopWithFrozenDatabase, AStopEndsTheProcessWhileTheServerStaysFrozen) {
  hangTheDatabaseThreadInAnInsert();
  app.terminate();  // SIGTERM
  const bool endedWhileFrozen = ended();
  server.thaw();
  ASSERT_TRUE(endedWhileFrozen || ended());
  EXPECT_TRUE(endedWhileFrozen);
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  expectPlantOffAndRecordingsClosed();
}

// The server answers while the shutdown still waits for the database
// thread: the thread ends then, and the process takes its normal way out.
TEST_F(ProcessStopWithFrozenDatabase, AServerAnsweringDuringTheShutdownLetsItEndNormally) {
  hangTheDatabaseThreadInAnInsert();
  app.terminate();  // SIGTERM
  testsupport::pump(500);
  server.thaw();
  ASSERT_TRUE(ended());
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  expectPlantOffAndRecordingsClosed();
}

// The display goes while the database thread is held in a frozen server. The
// exit that the windowing layer then makes would first close the database
// connection, waiting for the driver's lock that the held thread has, and
// only then stop the plant: the outputs stayed on, the process hung, and it
// crashed once the server answered. The plant is stopped before that exit
// now, and the process ends while the server is still frozen.
TEST_F(ProcessStopWithFrozenDatabase, LosingTheDisplayStopsThePlantAndEndsWhileTheServerIsFrozen) {
  PlcModule plcModule;
  ASSERT_NE(plcModule.port(), 0);
  usePlcModule(plcModule);
  useOwnDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  hangTheDatabaseThreadInAnInsert();
  if (HasFatalFailure()) return;

  QElapsedTimer sinceLoss;
  display.kill();
  sinceLoss.start();
  const bool endedWhileFrozen = ended();
  const qint64 endedAfterMs = sinceLoss.elapsed();
  server.thaw();
  ASSERT_TRUE(endedWhileFrozen || ended());
  EXPECT_TRUE(endedWhileFrozen);
  EXPECT_LT(endedAfterMs, 5000) << "the stop gives the database thread 2 s and no more";
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 1);
  for (int c = 0; c < PlcModule::kCoils; ++c) EXPECT_FALSE(plcModule.coil(c)) << "coil " << c;
  EXPECT_GT(plcModule.closes(), 0);
  expectRecordingsClosed();
}

// The display goes while the program is in the middle of its own code and
// logs right after the failure, before Qt's event loop has seen it: the
// database link telling of rows gone late (which it once did under the
// database thread's lock, the lock the stop takes first), or any warning
// logged under a camera's lock (which the stop takes to stop that camera).
// Stopping the plant from inside such a message locked the process up with
// the outputs on; the stop comes from Qt's own report of the loss, and the
// process ends with the outputs off while the server is still frozen.
class DisplayLossWhileLogging : public ProcessStopWithFrozenDatabase,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(DisplayLossWhileLogging, StillStopsThePlantAndEndsTheProcess) {
  PlcModule plcModule;
  ASSERT_NE(plcModule.port(), 0);
  usePlcModule(plcModule);
  useOwnDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  program = QStringLiteral(YRALUMET_DISPLAYLOSS_PROBE);
  environment.insert(QStringLiteral("YRALUMET_PROBE_LOG"), QString::fromLatin1(GetParam()));
  hangTheDatabaseThreadInAnInsert();
  if (HasFatalFailure()) return;

  ASSERT_EQ(::kill(pid_t(app.processId()), SIGUSR1), 0);
  const bool endedWhileFrozen =
      waitUntil([&] { return app.state() == QProcess::NotRunning; }, 20000);
  server.thaw();
  ASSERT_TRUE(endedWhileFrozen) << "the process hung";
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 1);
  for (int c = 0; c < PlcModule::kCoils; ++c) EXPECT_FALSE(plcModule.coil(c)) << "coil " << c;
  EXPECT_GT(plcModule.closes(), 0);
  expectRecordingsClosed();
}

INSTANTIATE_TEST_SUITE_P(UnderTheLockOf, DisplayLossWhileLogging,
                         ::testing::Values("database", "camera"));

}  // namespace

// The all-off of a stop keeps its 2 ms pauses on the wire also when the
// module answers late: were small writes held back for the module's
// acknowledgement of the one before, seven frames would travel as one
// segment and a module that takes one request a segment would skip coils.
TEST_F(ProcessStopTest, AStopSignalsAllOffReachesALateModuleAsEightSpacedFrames) {
  PlcModule::Options late;
  late.answerDelayMs = 20;
  PlcModule module(late);
  ASSERT_NE(module.port(), 0);
  WireCapture wire(module.port());
  if (!wire.unavailableReason().isEmpty()) GTEST_SKIP() << wire.unavailableReason().toStdString();
  environment.insert(QStringLiteral("YRALUMET_PLC_PORT"), QString::number(module.port()));
  start();
  ASSERT_TRUE(waitUntil([&] { return module.coil(kCoil); }, 90000));
  // A few seconds of the output on, each answered late.
  const int before = module.requests();
  ASSERT_TRUE(waitUntil([&] { return module.requests() >= before + 3; }, 10000));
  app.terminate();  // SIGTERM
  ASSERT_TRUE(ended());
  EXPECT_EQ(app.exitCode(), 0);
  ASSERT_TRUE(waitUntil([&] { return module.closes() > 0; }));

  const std::vector<PlcModule::Frame> frames = module.frames();
  ASSERT_GE(frames.size(), size_t(PlcModule::kCoils));
  for (int c = 0; c < PlcModule::kCoils; ++c)
    EXPECT_EQ(frames[frames.size() - PlcModule::kCoils + size_t(c)].bytes, CoilWriteFrame(c, false))
        << c;
  // On the wire: eight segments of one frame each, the pauses kept.
  const std::vector<WireCapture::Segment> sent = wire.segments();
  ASSERT_GE(sent.size(), size_t(PlcModule::kCoils));
  const auto off = sent.end() - PlcModule::kCoils;
  int64_t closest = std::numeric_limits<int64_t>::max();
  for (int c = 0; c < PlcModule::kCoils; ++c) {
    EXPECT_EQ(off[c].payload.toHex(' ').toStdString(),
              CoilWriteFrame(c, false).toHex(' ').toStdString())
        << c;
    if (c > 0) closest = std::min(closest, off[c].sentNs - off[c - 1].sentNs);
  }
  RecordProperty("closest_off_frames_us", int(closest / 1000));
  EXPECT_GE(closest, 1500000) << "ns between two off frames";
}

// The module resets its connection while the camera is in danger and SCADA
// polls the Modbus server once a second: the polls say nothing about the
// PLC, so after its watchdog's 31 silent seconds the connection is rebuilt
// and the camera's output is on again. Real seconds of the running program.
TEST_F(ProcessStopTest, APlcThatResetsItsConnectionIsReconnectedWhileScadaPolls) {
  PlcModule module;
  ASSERT_NE(module.port(), 0);
  environment.insert(QStringLiteral("YRALUMET_PLC_PORT"), QString::number(module.port()));
  const testsupport::HeldPort scadaPort;  // the Modbus server's, kept from other programs
  ASSERT_NE(scadaPort.port(), 0);
  home.write(QStringLiteral("YRALumet.ini"),
             settings(cameras.basePort)
                 .replace("SERVER_PORT=0", "SERVER_PORT=" + QByteArray::number(scadaPort.port())));
  start();
  ASSERT_TRUE(waitUntil([&] { return module.coil(kCoil); }, 90000));

  // SCADA on a thread of its own (libmodbus blocks), joined however the test
  // ends. A loaded machine may take its time to answer: a reply is waited
  // for far longer than the program takes.
  struct Scada {
    std::atomic<bool> polling{true};
    std::atomic<int> answered{0};
    std::thread thread;
    ~Scada() {
      polling = false;
      if (thread.joinable()) thread.join();
    }
  } scada;
  scada.thread = std::thread([&scada, port = scadaPort.port()] {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(ctx, 1);  // the camera, index 0
    modbus_set_response_timeout(ctx, 5, 0);
    if (modbus_connect(ctx) == 0) {
      while (scada.polling) {
        uint16_t value = 0;
        if (modbus_read_registers(ctx, 0, 1, &value) == 1) ++scada.answered;
        for (int k = 0; k < 20 && scada.polling; ++k) QThread::msleep(50);
      }
    }
    modbus_close(ctx);
    modbus_free(ctx);
  });
  ASSERT_TRUE(waitUntil([&] { return scada.answered > 0; }, 10000));

  module.resetConnection();
  const auto resetAt = std::chrono::steady_clock::now();
  const QByteArray on = CoilWriteFrame(kCoil, true);
  const bool back = waitUntil(
      [&] {
        for (const PlcModule::Frame& frame : module.frames())
          if (frame.connection == 2 && frame.bytes == on) return true;
        return false;
      },
      60000);
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - resetAt).count();
  const int polls = scada.answered;
  app.terminate();
  ASSERT_TRUE(ended());
  ASSERT_TRUE(back);
  RecordProperty("seconds_to_output_on_again", QString::number(seconds, 'f', 1).toStdString());
  EXPECT_GE(seconds, 29.0);
  EXPECT_LE(seconds, 35.0);
  EXPECT_GE(polls, 25);  // SCADA was served the whole time
  EXPECT_EQ(module.connections(), 2);
}

// The watchdog in the running program, in real seconds: only the module's
// answer is its sign of life. A module that reads every frame and answers
// none (its Modbus task hung while its system still takes what is sent) is
// rebuilt 31 seconds after its connection was made.
TEST_F(ProcessStopTest, ASilentPlcModuleIsRebuilt31SecondsAfterItsConnectionWasMade) {
  PlcModule::Options silent;
  silent.answers = false;
  PlcModule module(silent);
  ASSERT_NE(module.port(), 0);
  usePlcModule(module);
  start();
  ASSERT_TRUE(waitUntil([&] { return module.connections() == 1; }, 60000));
  const auto madeAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntil([&] { return module.connections() == 2; }, 60000));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - madeAt).count();
  const int closes = module.closes();  // the old connection, ended by the program
  app.terminate();
  ASSERT_TRUE(ended());
  RecordProperty("seconds_to_rebuild", QString::number(seconds, 'f', 1).toStdString());
  EXPECT_GE(seconds, 29.0);
  EXPECT_LE(seconds, 36.0);
  EXPECT_EQ(closes, 1);
}

// A module that answers every frame keeps its one connection, and the camera
// in danger its output, well past the watchdog's 31 seconds: 45 s here, and
// as long as YRALUMET_PLC_KEEP_SECONDS says for a longer run.
TEST_F(ProcessStopTest, AnAnsweringPlcModuleKeepsItsOneConnection) {
  bool given = false;
  const int keepSeconds = qEnvironmentVariableIntValue("YRALUMET_PLC_KEEP_SECONDS", &given);
  const int seconds = given && keepSeconds > 0 ? keepSeconds : 45;
  PlcModule module;
  ASSERT_NE(module.port(), 0);
  usePlcModule(module);
  start();
  ASSERT_TRUE(waitUntil([&] { return module.coil(kCoil); }, 90000));
  const int requestsBefore = module.requests();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    testsupport::pump(1000);
    ASSERT_EQ(module.connections(), 1);
    ASSERT_TRUE(module.coil(kCoil));
  }
  const int requests = module.requests() - requestsBefore;
  app.terminate();
  ASSERT_TRUE(ended());
  RecordProperty("seconds_kept", seconds);
  RecordProperty("requests_answered", requests);
  EXPECT_GE(requests, seconds - 2);  // the output, every second
  EXPECT_EQ(module.connections(), 1);
}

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
    QByteArray ini = ViewFixture::baseSettings() +
                     "AUTOLINK=1\nSHIFT_END=8\nPLC_USE=1\nPLC_IP=127.0.0.1\nDELAY=0\n";
    QByteArray rois;
    for (int k = 0; k < kCameras; ++k) {
      const QByteArray section = "[CAM" + QByteArray::number(k) + "]\n";
      ini += section + "IP=127.0.0.2\nPORT=" + QByteArray::number(cameras.basePort + k) +
             "\nTYPE=80\nDO=" + QByteArray::number((kFirstCoil + k) % PlcModule::kCoils) + "\n";
      const QByteArray levels =
          k < kAlarming ? "LV1_0=-50.0\nLV2_0=-40.0\n" : "LV1_0=900.0\nLV2_0=950.0\n";
      rois += section + "ENABLE_0=1\nMODE_0=0\n" + levels + "SX_0=0\nSY_0=0\nEX_0=80\nEY_0=60\n";
    }
    home.write(QStringLiteral("YRALumet.ini"), ini);
    home.write(QStringLiteral("YRALumetRoi.ini"), rois);
    useOwnDisplay();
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

// SIGSTOP, Link clicked, SIGTERM, SIGCONT: the stop and Link's new PLC
// connection reach the program together. However they fall (the stop first,
// with the old connection; or Link first, its connection still being made),
// every coil is off at the module once the program has ended. One trial
// here; YRALUMET_STOP_TRIALS sets more.
TEST_F(ProcessStopAfterLink, AStopRightAfterLinkLeavesEveryCoilOff) {
  if (IsSkipped() || HasFatalFailure()) return;
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
    GTEST_SKIP() << "xdotool is not installed";
  bool given = false;
  const int asked = qEnvironmentVariableIntValue("YRALUMET_STOP_TRIALS", &given);
  const int trials = given && asked > 0 ? asked : 1;
  int linkedFirst = 0;  // trials in which Link's connection reached the module
  for (int t = 0; t < trials; ++t) {
    SCOPED_TRACE(t);
    PlcModule module;
    ASSERT_NE(module.port(), 0);
    usePlcModule(module);
    start();
    ASSERT_TRUE(waitUntil([&] { return module.coil(kFirstCoil); }, 90000));
    const auto pid = pid_t(app.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const bool clicked = clickLink();
    testsupport::pump(200);  // the click waits for the program at the server
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(ended());
    EXPECT_EQ(app.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return module.closes() == module.connections(); }));
    for (int c = 0; c < PlcModule::kCoils; ++c) EXPECT_FALSE(module.coil(c)) << "coil " << c;
    if (module.connections() == 2) ++linkedFirst;
  }
  RecordProperty("trials", trials);
  RecordProperty("trials_link_connection_made", linkedFirst);
}
