#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <limits>

#include "ProcessFixture.h"
#include "WireCapture.h"
#include "links/CoilWriteFrame.h"
#include "review/ReviewRecording.h"

using namespace processtest;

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
  onOwnDisplayWith(plcModule);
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
  expectStoppedForTheDisplaysLoss(plcModule);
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
  onOwnDisplayWith(plcModule);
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
  expectStoppedForTheDisplaysLoss(plcModule);
}

INSTANTIATE_TEST_SUITE_P(UnderTheLockOf, DisplayLossWhileLogging,
                         ::testing::Values("database", "camera"));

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
