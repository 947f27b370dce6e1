// The information panel's folder worker: the day's folders ahead of a walk in
// progress, and a stop that abandons a walk between folders.
#include "app/RecordHousekeeper.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "TestSupport.h"

using testsupport::waitUntil;

namespace {

using Clock = std::chrono::steady_clock;
// Only a guard against a worker that never stops the loop below.
constexpr auto kGuard = std::chrono::seconds(20);

// A walk that goes on, folder after folder, while it is let (or the guard runs out).
struct EndlessWalk {
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  std::atomic<bool> abandoned{false};
  std::atomic<bool> finished{false};

  RecordHousekeeper::Job job() {
    return [this](const recordtree::KeepGoing& keepGoing) {
      started = true;
      const auto end = Clock::now() + kGuard;
      while (!release && Clock::now() < end) {
        if (!keepGoing()) {
          abandoned = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      finished = true;
    };
  }
};

}  // namespace

TEST(RecordHousekeeper, TodaysFoldersComeBetweenTheFoldersOfAWalkInProgress) {
  QTemporaryDir tmp;
  QObject ui;
  RecordHousekeeper keeper(&ui);
  EndlessWalk walk;
  keeper.run(walk.job());
  ASSERT_TRUE(waitUntil([&] { return walk.started.load(); }));

  QString ready;
  keeper.createDayFolders(tmp.path(), "20231214", [&](const QString& date) { ready = date; });
  ASSERT_TRUE(waitUntil([&] { return !ready.isEmpty(); }));
  EXPECT_EQ(ready, "20231214");
  EXPECT_TRUE(QFileInfo(tmp.filePath("20231214/CAM200/EVENT")).isDir());
  EXPECT_FALSE(walk.finished);  // the walk was still going on
  EXPECT_FALSE(keeper.idle());

  walk.release = true;
  ASSERT_TRUE(waitUntil([&] { return keeper.idle(); }));
  EXPECT_TRUE(walk.finished);
}

TEST(RecordHousekeeper, StopAbandonsAWalkAndDropsTheJobsNotBegun) {
  QObject ui;
  RecordHousekeeper keeper(&ui);
  EndlessWalk walk;
  std::atomic<bool> laterRan{false};
  keeper.run(walk.job());
  keeper.run([&](const recordtree::KeepGoing&) { laterRan = true; });
  ASSERT_TRUE(waitUntil([&] { return walk.started.load(); }));

  keeper.stop();
  EXPECT_TRUE(walk.abandoned);
  EXPECT_FALSE(walk.finished);
  EXPECT_FALSE(laterRan);
  EXPECT_TRUE(keeper.idle());
}
