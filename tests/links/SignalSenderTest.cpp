// The signal device's worker: the newest state waiting is the one written,
// power commands are never dropped, and off is the last report.
#include "links/SignalSender.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "TestSupport.h"
#include "links/SignalDevice.h"

using testsupport::waitUntil;

namespace {

// Logs each report as "<command> <p1>"; while closed, the gate holds the
// worker inside the first report of a state it is writing.
class GatedDevice : public SignalDevice {
 public:
  bool SendSignalCommand(uint16_t, char command, uint8_t p1, uint8_t, uint8_t, uint8_t,
                         uint8_t) override {
    std::unique_lock hold(lock_);
    ++entered_;
    // Only a guard against a test that forgets to open the gate.
    changed_.wait_for(hold, std::chrono::seconds(20), [this] { return open_; });
    log_ << QStringLiteral("%1 %2").arg(QLatin1Char(command)).arg(p1);
    return true;
  }
  void open() {
    {
      std::lock_guard hold(lock_);
      open_ = true;
    }
    changed_.notify_all();
  }
  int entered() const {
    std::lock_guard hold(lock_);
    return entered_;
  }
  QStringList log() const {
    std::lock_guard hold(lock_);
    return log_;
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
  int entered_ = 0;
  QStringList log_;
};

SignalSender::State pattern(uint8_t first, uint8_t second) {
  return {{'E', {first, 0, 0, 0, 0}}, {'E', {second, 0, 0, 0, 0}}};
}

}  // namespace

TEST(SignalSender, TheNewestWaitingStateReplacesOlderOnesButNotPowerCommands) {
  auto owned = std::make_unique<GatedDevice>();
  GatedDevice& device = *owned;
  SignalSender sender(std::move(owned));

  sender.send(pattern(1, 2));
  ASSERT_TRUE(waitUntil([&] { return device.entered() == 1; }));
  // The worker is held inside the first state: these calls must not wait for it.
  sender.SignalDeviceOn();
  sender.send(pattern(3, 4));
  sender.send(pattern(5, 6));
  sender.send(pattern(7, 8));
  device.open();

  ASSERT_TRUE(waitUntil([&] { return sender.idle(); }));
  EXPECT_EQ(device.log(), (QStringList{"E 1", "E 2", "G 1", "E 7", "E 8"}));
}

TEST(SignalSender, OffIsTheLastReportAndNothingFollowsIt) {
  auto owned = std::make_unique<GatedDevice>();
  GatedDevice& device = *owned;
  device.open();
  SignalSender sender(std::move(owned));

  sender.SignalDeviceOn();
  sender.send(pattern(1, 2));
  sender.send(pattern(3, 4));
  sender.SignalDeviceOff();  // returns once off is written
  const QStringList written = device.log();
  ASSERT_FALSE(written.isEmpty());
  EXPECT_EQ(written.back(), "G 0");
  EXPECT_EQ(written.count("G 0"), 1);

  sender.send(pattern(5, 6));
  sender.SignalDeviceOn();
  sender.SignalDeviceOff();
  EXPECT_EQ(device.log(), written);
}

TEST(SignalSender, OffReachesADeviceThatWasNeverWrittenTo) {
  auto owned = std::make_unique<GatedDevice>();
  GatedDevice& device = *owned;
  device.open();
  SignalSender sender(std::move(owned));
  sender.SignalDeviceOff();
  EXPECT_EQ(device.log(), QStringList{"G 0"});
}

// A device that never completes a write (a hung USB stack): off waits its
// time and returns with the write still hanging, instead of waiting for it;
// off still follows once the write returns.
TEST(SignalSender, OffReturnsAfterItsWaitWhileTheDeviceHangsInAWrite) {
  auto owned = std::make_unique<GatedDevice>();
  GatedDevice& device = *owned;
  SignalSender sender(std::move(owned));
  sender.SignalDeviceOn();
  ASSERT_TRUE(waitUntil([&] { return device.entered() == 1; }));

  const auto began = std::chrono::steady_clock::now();
  sender.SignalDeviceOff();
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(device.entered(), 1);
  EXPECT_TRUE(device.log().isEmpty()) << "off waited for the hanging write";
  EXPECT_GE(waited, std::chrono::milliseconds(SignalSender::kOffWaitMs));

  device.open();
  ASSERT_TRUE(waitUntil([&] { return device.log().size() == 2; }));
  EXPECT_EQ(device.log(), (QStringList{"G 1", "G 0"}));
}
