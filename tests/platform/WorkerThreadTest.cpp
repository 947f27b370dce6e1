/*
 * Runs a WorkerThread against passes the tests can hold, count or make throw. A Gate holds a pass
 * open so that wake-ups and stops land in the middle of it. The tests then compare the worker's
 * own pass count with what its callback saw. Short sleeps give an unwanted pass time to show up
 * before a count is checked.
 */
#include "platform/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "TestSupport.h"

namespace {

// A pass that blocks until released, so wake-ups can be sent while it runs.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> entered{0};
  void pass() {
    // Counted before the wait, so entered == 1 tells the test that the pass is running and held.
    ++entered;
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return open; });
  }
  void release() {
    {
      // Setting the flag under the mutex keeps the notification from falling between the waiter's
      // check and its sleep. The gate stays open, so later passes go straight through.
      std::lock_guard<std::mutex> lock(m);
      open = true;
    }
    cv.notify_all();
  }
};

bool spinUntil(const std::function<bool()>& pred) {
  for (int i = 0; i < 5000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pred();
}

// Starts `w` on the gate, wakes it, and stops it while its pass is held at
// the gate (released a little later from another thread).
void stopInTheMiddleOfAPass(WorkerThread& w, Gate& gate) {
  w.start("busy", [&gate] { gate.pass(); });
  w.wake();
  ASSERT_TRUE(spinUntil([&] { return gate.entered == 1; }));
  // stop() waits for the running pass, so the release has to come from another thread.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.release();
  });
  w.stop();
  releaser.join();
}

}  // namespace

TEST(WorkerThread, WakeUpsDuringAPassMergeIntoOneMorePass) {
  Gate gate;
  WorkerThread w;
  w.start("test worker", [&] { gate.pass(); });
  w.wake();
  ASSERT_TRUE(spinUntil([&] { return gate.entered == 1; }));
  // Ten wake-ups during pass 1 add one pass, giving 2 in total, not 11.
  for (int i = 0; i < 10; ++i) w.wake();
  gate.release();
  ASSERT_TRUE(spinUntil([&] { return w.passes() == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(w.passes(), 2u);
  EXPECT_EQ(gate.entered, 2);
  w.stop();
}

TEST(WorkerThread, NoPassWithoutAWakeUp) {
  std::atomic<int> n{0};
  WorkerThread w;
  w.start("idle", [&] { ++n; });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(n, 0);
  w.stop();  // stop while idle returns
  EXPECT_FALSE(w.running());
  EXPECT_EQ(n, 0);
}

TEST(WorkerThread, StopWhileBusyFinishesThePassAndJoins) {
  Gate gate;
  WorkerThread w;
  ASSERT_NO_FATAL_FAILURE(stopInTheMiddleOfAPass(w, gate));
  EXPECT_EQ(w.passes(), 1u);
  EXPECT_EQ(gate.entered, 1);  // the pending stop wake-up gave no extra pass
}

TEST(WorkerThread, APassThatThrowsDoesNotEndTheWorker) {
  std::atomic<int> n{0};
  WorkerThread w;
  w.start("throws", [&] {
    ++n;
    throw std::runtime_error("disk full");
  });
  w.wake();
  // A pass that throws still counts as a pass.
  ASSERT_TRUE(spinUntil([&] { return w.passes() == 1; }));
  w.wake();
  ASSERT_TRUE(spinUntil([&] { return w.passes() == 2; }));
  EXPECT_TRUE(w.running());
  EXPECT_EQ(n, 2);
}

TEST(WorkerThread, RestartAfterStoppingABusyWorkerWaitsForANewWakeUp) {
  Gate gate;
  WorkerThread w;
  ASSERT_NO_FATAL_FAILURE(stopInTheMiddleOfAPass(w, gate));
  std::atomic<int> n{0};
  w.start("restarted", [&] { ++n; });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(n, 0);
  w.wake();
  ASSERT_TRUE(spinUntil([&] { return n == 1; }));
}
