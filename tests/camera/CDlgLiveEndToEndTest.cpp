// A unit linked to a stand-in camera over loopback: frames become ROI
// results, an alarm, and checker and light requests on the UI thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <cmath>

#include "TestSupport.h"
#include "UnitFixtures.h"
#include "camera/AlarmOutputs.h"
#include "camera/CameraLink.h"

using namespace unittest;

namespace {

class RecordingOutputs : public AlarmOutputs {
 public:
  void SendCheckerSwitch(int value, bool on) override {
    onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    checker.emplace_back(value, on);
  }
  void SendAlarmToLinks() override { ++alarmTexts; }
  std::vector<std::pair<int, bool>> checker;
  bool onUiThread = true;
  int alarmTexts = 0;
};

// Counts what the worker asks of the recordings (read under the unit's lock).
class CountingRecorder : public UnitRecorder {
 public:
  void RecordEvent(CDlgLive&, int) override { ++events; }
  void RecordAlways(CDlgLive&) override { ++always; }
  void RecordUser(CDlgLive&) override { ++user; }
  int calls() const { return events + always + user; }
  int events = 0, always = 0, user = 0;
};

// Ticks the unit (which wakes its worker) until `pred` holds.
bool tickUntil(CDlgLive& unit, const std::function<bool()>& pred) {
  return testsupport::waitUntil([&] {
    unit.OnUnitTick();
    return pred();
  });
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIns.make({SimCameraType::T160x120}));
    scope.view.initPaths(home.path());
    scope.view.m_pAlarmOutputs = &outputs;
    scope.view.m_bInspection = 1;
    scope.view.m_nDelay = 0;
    scope.view.m_bLight = 1;
    SimScene& scene = standIns.camera(0).scene();
    scene.setHotSpot(false);
    scene.setBackground(25.0f);
    scene.setRegion(QRect(20, 20, 30, 30), 300.0f);
    home.write(QStringLiteral("YRALumetRoi.ini"),
               "[CAM1]\nENABLE_0=1\nSX_0=20\nSY_0=20\nEX_0=50\nEY_0=50\n");
  }
  CDlgLive& source() { return scope.unit(1); }

  testsupport::ProgramHome home;
  ViewScope scope;
  StandIns standIns;
  RecordingOutputs outputs;
};

TEST_F(EndToEnd, HotRegionRaisesTheAlarmAndItsRequestsReachTheUiThread) {
  CDlgLive& unit = source();
  aimAt(unit, scope.view, standIns, 0, 160);
  unit.Relink();
  ASSERT_EQ(unit.m_nRoiCnt, 1);
  auto recorder = std::make_unique<CountingRecorder>();
  const CountingRecorder& counts = *recorder;
  unit.m_pRecorder = std::move(recorder);
  ASSERT_TRUE(tickUntil(unit, [&] { return unit.m_bAlarmActive.load() == 1; }));
  {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    EXPECT_NEAR(unit.m_fRoiMax[0], 300.0f, 0.5f);
    EXPECT_NEAR(unit.m_fRoiMin[0], 300.0f, 0.5f);
    EXPECT_EQ(unit.m_nAlarmLevel.load(), 2);
    EXPECT_EQ(unit.m_nAlarmRoi, 0);
    EXPECT_NEAR(unit.m_fAlarmTemp, 300.0f, 0.5f);
    EXPECT_NEAR(unit.m_fMax, 300.0f, 0.5f);
    EXPECT_NEAR(unit.m_fMin, 25.0f, 0.5f);
    // The tenths frame holds the last frame: background and region.
    ASSERT_NE(unit.m_pTenths, nullptr);
    EXPECT_NEAR(unit.m_pTenths[0], 250, 5);
    EXPECT_NEAR(unit.m_pTenths[30 * 160 + 30], 3000, 5);
    EXPECT_EQ(unit.m_matThermal.size(), cv::Size(160, 120));
    // Every pass with a frame records; the event step only while active.
    EXPECT_GE(counts.always, 6);
    EXPECT_EQ(counts.user, counts.always);
    EXPECT_GE(counts.events, 1);
    EXPECT_LE(counts.events, counts.always - 5);  // the delay's five passes record no event
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return !outputs.checker.empty(); }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return standIns.camera(0).commandCount("LN") == 1; }));
  EXPECT_EQ(unit.m_bLightState.load(), 1);
  // The quiet passes before the alarm sent no light-off: the light was off.
  EXPECT_EQ(standIns.camera(0).commandCount("LF"), 0);

  standIns.camera(0).scene().setRegion(QRect(20, 20, 30, 30), 30.0f);
  ASSERT_TRUE(tickUntil(unit, [&] { return unit.m_bAlarmActive.load() == 0; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return standIns.camera(0).commandCount("LF") == 1; }));
  const std::vector<std::pair<int, bool>> expected{{701, true}, {701, false}};
  EXPECT_EQ(outputs.checker, expected);
  EXPECT_TRUE(outputs.onUiThread);
  EXPECT_EQ(unit.m_nAlarmLevel.load(), 0);
  EXPECT_EQ(unit.m_bLightState.load(), 0);
  EXPECT_EQ(standIns.camera(0).commandCount("LN"), 1);
}

TEST_F(EndToEnd, MirrorsTakeTheSourceFramesOnlyAtTheSameSize) {
  CDlgLive& unit = source();
  aimAt(unit, scope.view, standIns, 0, 160);
  unit.Relink();
  CDlgLive& mirror = scope.unit(2);
  aimAt(mirror, scope.view, standIns, 0, 160);
  mirror.m_bCopy = 1;
  mirror.Relink();
  CDlgLive& otherSize = scope.unit(3);
  aimAt(otherSize, scope.view, standIns, 0, 80);
  otherSize.m_bCopy = 1;
  otherSize.Relink();
  ASSERT_EQ(mirror.m_nCopySource, 1);
  ASSERT_EQ(otherSize.m_nCopySource, 1);

  ASSERT_TRUE(tickUntil(unit, [&] { return unit.m_bConnected.load() == 1; }));
  ASSERT_TRUE(tickUntil(mirror, [&] {
    std::lock_guard<std::mutex> hold(mirror.m_lock);
    return std::fabs(mirror.m_fMax - 300.0f) < 0.5f;
  }));
  EXPECT_EQ(mirror.m_bConnected.load(), 1);
  {
    // A mirror records the operator's recording but never the continuous one.
    auto mirrorRecorder = std::make_unique<CountingRecorder>();
    const CountingRecorder& mirrorCounts = *mirrorRecorder;
    {
      std::lock_guard<std::mutex> hold(mirror.m_lock);
      mirror.m_pRecorder = std::move(mirrorRecorder);
    }
    ASSERT_TRUE(tickUntil(mirror, [&] {
      std::lock_guard<std::mutex> hold(mirror.m_lock);
      return mirrorCounts.user >= 2;
    }));
    std::lock_guard<std::mutex> hold(mirror.m_lock);
    EXPECT_EQ(mirrorCounts.always, 0);
  }
  EXPECT_EQ(standIns.camera(0).commandCount("RI"), 1);  // mirrors never connect
  ASSERT_TRUE(tickUntil(otherSize, [&] { return otherSize.workerPasses() >= 5; }));
  {
    std::lock_guard<std::mutex> hold(otherSize.m_lock);
    EXPECT_EQ(otherSize.m_pLink->results().minX, -1);
    EXPECT_EQ(otherSize.m_fMax, 0.0f);
    EXPECT_EQ(otherSize.m_bConnected.load(), 0);
  }

  // The source relinks while the mirror's worker keeps copying from it.
  for (int n = 0; n < 20; ++n) {
    mirror.OnUnitTick();
    unit.Relink();
    mirror.OnUnitTick();
    testsupport::pump(2);
  }
  unit.StopLink();
  // With its source unlinked a mirror computes and records nothing more.
  auto recorder = std::make_unique<CountingRecorder>();
  const CountingRecorder& counts = *recorder;
  {
    std::lock_guard<std::mutex> hold(mirror.m_lock);
    mirror.m_fMax = -1.0f;
    mirror.m_pRecorder = std::move(recorder);
  }
  const unsigned long passes = mirror.workerPasses();
  for (int n = 0; n < 5; ++n) mirror.OnUnitTick();
  EXPECT_TRUE(testsupport::waitUntil([&] { return mirror.workerPasses() >= passes + 1; }));
  {
    std::lock_guard<std::mutex> hold(mirror.m_lock);
    EXPECT_EQ(mirror.m_fMax, -1.0f);
    EXPECT_EQ(counts.calls(), 0);
  }
  // The source going away entirely leaves the mirror with nothing to read.
  scope.drop(1);
  for (int n = 0; n < 5; ++n) mirror.OnUnitTick();
  EXPECT_TRUE(testsupport::waitUntil([&] { return mirror.workerPasses() >= passes + 2; }));
}

TEST(UnitVisible, PicturesOfADualCameraAreDecodedIntoTheVisibleImage) {
  ViewScope scope;
  StandIns standIns;
  ASSERT_TRUE(standIns.make({SimCameraType::T80x60}, 30, 1));
  CDlgLive& unit = scope.unit(0);
  aimAt(unit, scope.view, standIns, 0, 80);
  unit.m_bDual = 1;
  unit.Relink();
  EXPECT_TRUE(unit.m_jpegBuffer.empty());  // made with the first picture
  ASSERT_TRUE(tickUntil(unit, [&] {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    return !unit.m_matVisible.empty();
  }));
  std::lock_guard<std::mutex> hold(unit.m_lock);
  EXPECT_EQ(unit.m_matVisible.size(), cv::Size(320, 240));
  EXPECT_EQ(unit.m_matVisible.type(), CV_8UC3);
  EXPECT_FALSE(unit.m_jpegBuffer.empty());
}

}  // namespace
