/*
 * Runs the camsim executable as a child process and judges it from outside, by its standard
 * output, its exit code and its UDP traffic. start() binds one LinkPeer per camera before it
 * launches the process, then gathers the start lines in output. Tests send commands and read
 * frames through peers, and each later read appends to output, so a check searches all that was
 * printed so far. TearDown() ends a process that a failed assertion left running.
 */
#include "LinkPeer.h"
#include "TestSupport.h"
#include "WireReaders.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QRandomGenerator>
#include <memory>

namespace {

const QHostAddress kCamera(QStringLiteral("127.0.0.2"));

// The camsim program on free ports with a link peer per camera; stopped with
// SIGTERM (killed if it will not stop) when the test ends.
class CamsimProgram : public ::testing::Test {
 protected:
  void TearDown() override {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished(5000);
    }
  }

  // Starts `cameras` cameras with `options`; true once every start line is out.
  bool start(int cameras, const QStringList& options) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      // The bound is exclusive, so base is at most 24999 and even base + 20000 stays at 44999,
      // well inside a 16-bit port number.
      base = static_cast<quint16>(QRandomGenerator::global()->bounded(12000, 25000));
      peers.clear();
      bool bound = true;
      for (int k = 0; k < cameras && bound; ++k) {
        peers.push_back(std::make_unique<LinkPeer>());
        bound = peers.back()->bind(static_cast<quint16>(base + k));
      }
      if (!bound) continue;
      output.clear();
      process.start(
          QStringLiteral(CAMSIM_PROGRAM),
          QStringList{"--base-port", QString::number(base), "--address", kCamera.toString()} +
              options);
      // An early exit also ends the wait, so a program that could not get its ports does not cost
      // the full waiting time.
      testsupport::waitUntil([&] {
        output += process.readAllStandardOutput();
        return output.count('\n') >= cameras || process.state() == QProcess::NotRunning;
      });
      if (process.state() != QProcess::NotRunning) return true;
      process.waitForFinished(1000);  // port taken by someone else: try others
    }
    return false;
  }

  // Waits for a line starting with `prefix` on the program's output.
  bool waitForLine(const QByteArray& prefix) {
    return testsupport::waitUntil([&] {
      output += process.readAllStandardOutput();
      // The very first line has no newline before it, hence the separate startsWith(). Text in the
      // middle of a line does not match.
      return output.startsWith(prefix) || output.contains("\n" + prefix);
    });
  }

  QProcess process;
  QByteArray output;
  quint16 base = 0;
  std::vector<std::unique_ptr<LinkPeer>> peers;
};

TEST_F(CamsimProgram, MixedTypesStreamAndSigtermEndsCleanly) {
  // The type list is dealt out by camera index, and a dual step of 2 makes camera 0 dual but not
  // camera 1.
  ASSERT_TRUE(start(2, {"--types", "80,384", "--dual-every", "2", "--fps", "30"}));
  const QList<QByteArray> lines = output.split('\n');
  EXPECT_EQ(lines[0],
            QStringLiteral("camera 0: 127.0.0.2 port %1 (commands on %2) 80x60 30 fps dual")
                .arg(base)
                .arg(base + 10000)
                .toLatin1());
  EXPECT_EQ(lines[1], QStringLiteral("camera 1: 127.0.0.2 port %1 (commands on %2) 384x288 30 fps")
                          .arg(base + 1)
                          .arg(base + 10001)
                          .toLatin1());

  peers[1]->send("A", 4, kCamera);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !peers[1]->replies.isEmpty(); }));
  // Building the array from constData() stops at the first zero byte, which drops the padding of
  // the reply.
  EXPECT_EQ(QByteArray(peers[1]->replies[0].constData()), "A0");

  for (auto& peer : peers) peer->send("S", 4, kCamera);
  DecodedFrame frame;
  EXPECT_TRUE(peers[0]->nextFrame(80, 60, frame));
  EXPECT_TRUE(peers[1]->nextFrame(384, 288, frame));
  // Chunks stay in the list, so each poll assembles again from the first one.
  EXPECT_TRUE(
      testsupport::waitUntil([&] { return !assembleVisible(peers[0]->visible).isEmpty(); }));

  process.terminate();
  ASSERT_TRUE(process.waitForFinished(5000));
  // Death by an unhandled signal would be reported as CrashExit, so this shows that the program
  // caught SIGTERM and left by itself.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  output += process.readAllStandardOutput();
  // The leading newline pins the match to a line start, and "frames" tells the closing line from
  // the start line of the same camera.
  EXPECT_TRUE(output.contains("\ncamera 0: frames "));
  EXPECT_TRUE(output.contains("\ncamera 1: frames "));
  EXPECT_TRUE(output.contains("\ntotal: frames "));
}

TEST_F(CamsimProgram, SilentAfterStopsRepliesAndFrames) {
  ASSERT_TRUE(start(1, {"--type", "160", "--silent-after", "0"}));
  // Commands sent before this line could still be answered.
  ASSERT_TRUE(waitForLine("camsim: silent"));
  peers[0]->send("A", 4, kCamera);
  peers[0]->send("S", 4, kCamera);
  // Absence cannot be waited for, so the event loop runs for a fixed time in which datagrams would
  // arrive.
  testsupport::pump(300);
  EXPECT_TRUE(peers[0]->replies.isEmpty());
  EXPECT_TRUE(peers[0]->thermal.isEmpty());

  process.terminate();
  ASSERT_TRUE(process.waitForFinished(5000));
  output += process.readAllStandardOutput();
  // Both commands arrived and were counted, nothing went out.
  EXPECT_TRUE(
      output.contains("total: frames 0, datagrams 0, visible frames 0, send failures 0, "
                      "skipped frames 0, commands 2, replies 0"))
      << output.constData();
}

TEST_F(CamsimProgram, RejectsAnUnknownType) {
  process.start(QStringLiteral(CAMSIM_PROGRAM), {"--type", "120", "--seconds", "1"});
  ASSERT_TRUE(process.waitForFinished(5000));
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_TRUE(process.readAllStandardError().contains("unknown camera type"));
}

}  // namespace
