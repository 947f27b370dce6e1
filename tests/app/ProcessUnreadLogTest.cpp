// The running program once its standard error is a full pipe that nobody
// reads (a terminal paused with Ctrl-S, a stuck journal): the plant goes on
// and every stop still switches it off and ends the process.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProcessFixture.h"
#include "UnreadPipe.h"

using namespace processtest;
using namespace std::chrono_literals;

namespace {

// A stop ends the process within this: the outputs go off at once, the
// database thread gets 2 s at most and the log's last lines 1 s.
constexpr qint64 kStopEndsWithinMs = 5000;

}  // namespace

class ProcessWithUnreadLog : public ProcessStopAfterLink {
 protected:
  void SetUp() override {
    ProcessStopAfterLink::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(stderrPipe.ok());
    ASSERT_NE(module.port(), 0);
    usePlcModule(module);
  }

  void startWithUnreadLog(bool withoutFileRights = false) {
    app.setChildProcessModifier([fd = stderrPipe.writeEnd(), withoutFileRights] {
      ::dup2(fd, STDERR_FILENO);
      // Root would write into a read-only folder all the same.
      if (withoutFileRights)
        for (int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
          ::prctl(PR_CAPBSET_DROP, right, 0, 0, 0);
    });
    start();
  }

  // The process ends within the stop's bound.
  void expectEndsSoonWithEveryCoilOff(int exitCode) {
    QElapsedTimer sinceStop;
    sinceStop.start();
    ASSERT_TRUE(ended()) << "the process hung";
    EXPECT_LT(sinceStop.elapsed(), kStopEndsWithinMs);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), exitCode);
    ASSERT_TRUE(waitUntil([&] { return module.closes() == module.connections(); }));
    for (int c = 0; c < PlcModule::kCoils; ++c) EXPECT_FALSE(module.coil(c)) << "coil " << c;
    EXPECT_EQ(stderrPipe.waiting(), stderrPipe.capacity()) << "the pipe stayed full";
  }

  UnreadPipe stderrPipe;
  PlcModule module;
};

// The display goes: the stop runs before Qt's report of the loss is logged,
// and the process ends with the log's lines still waiting.
TEST_F(ProcessWithUnreadLog, LosingTheDisplaySwitchesThePlantOffAndEnds) {
  if (IsSkipped() || HasFatalFailure()) return;
  startWithUnreadLog();
  ASSERT_TRUE(waitUntil([&] { return module.coil(kFirstCoil); }, 90000));
  ASSERT_TRUE(stderrPipe.fill());
  display.kill();
  expectEndsSoonWithEveryCoilOff(1);
}

// The settings folder is read-only while alarms come and go: every new
// alarm's event-list write fails and is logged. The PLC still hears its frame
// every second, and a stop switches every coil off and ends the process.
TEST_F(ProcessWithUnreadLog, LoggingHeavilyHoldsUpNeitherThePlcNorTheStop) {
  if (IsSkipped() || HasFatalFailure()) return;
  QTemporaryDir records;
  ASSERT_TRUE(records.isValid());
  // The five other cameras alarm at the danger level while their scene is
  // at 200 °C, and not at 25 °C: each new alarm starts an event.
  writeSettings("E_REC=1\nE_REC_IR=1\nPATH=" + QFile::encodeName(records.path()) + "/\n",
                "LV1_0=160.0\nLV2_0=170.0\n");
  const QByteArray folder = QFile::encodeName(home.path());
  ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
  struct Writable {
    QByteArray folder;
    ~Writable() { ::chmod(folder.constData(), 0755); }
  } writableAgain{folder};

  startWithUnreadLog(true);
  ASSERT_TRUE(waitUntil([&] { return module.coil(kFirstCoil); }, 90000));
  ASSERT_TRUE(stderrPipe.fill());
  const auto from = std::chrono::steady_clock::now();
  for (int k = 0; k < 40; ++k) {
    for (int c = kAlarming; c < kCameras; ++c)
      cameras.camera(c).scene().setBackground(k % 2 == 0 ? 200.0f : 25.0f);
    testsupport::pump(500);
  }
  ASSERT_EQ(app.state(), QProcess::Running);
  app.terminate();  // SIGTERM

  // From the first output on to the stop, a frame at least every 3 s.
  auto last = from;
  std::chrono::steady_clock::duration longest{};
  int frames = 0;
  for (const PlcModule::Frame& frame : module.frames()) {
    if (frame.at < from) continue;
    longest = std::max(longest, frame.at - last);
    last = frame.at;
    ++frames;
  }
  longest = std::max(longest, std::chrono::steady_clock::now() - last);
  RecordProperty("longest_plc_pause_ms",
                 int(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
  EXPECT_GE(frames, 10);
  EXPECT_LE(longest, 3s);
  expectEndsSoonWithEveryCoilOff(0);
  EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Event.ini"))))
      << "the settings folder was writable to the program";
}
