// The unit's link lifecycle against in-process stand-in cameras.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <chrono>
#include <thread>

#include "CameraLinkFixtures.h"

#include "TestSupport.h"
#include "UnitFixtures.h"
#include "camera/CameraLink.h"

using namespace unittest;

namespace {

int tickTimes(CDlgLive& unit, int ticks) {
  for (int i = 0; i < ticks; ++i) {
    unit.OnUnitTick();
    QCoreApplication::processEvents();
  }
  return ticks;
}

}  // namespace

TEST(UnitLifecycle, LinkedUnitConnectsAndAnsweringCameraIsNeverRelinked) {
  ViewScope scope;
  StandIns standIns;
  ASSERT_TRUE(standIns.make({SimCameraType::T160x120}));
  CDlgLive& unit = scope.unit(3);
  aimAt(unit, scope.view, standIns, 0, 160);
  unit.Relink();
  ASSERT_TRUE(unit.linked());
  EXPECT_EQ(unit.m_nWidth, 160);
  EXPECT_EQ(unit.m_nHeight, 120);
  ASSERT_TRUE(testsupport::waitUntil([&] { return unit.m_bConnected.load() == 1; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return standIns.camera(0).streaming(); }));
  EXPECT_EQ(standIns.camera(0).commandCount("RI"), 1);

  // 450 ticks with no event in between is the most a camera may go quiet.
  // Frames are taken off the window thread even while these ticks hold it:
  // the camera pauses for them.
  standIns.camera(0).setSilent(true);
  testsupport::pump(100);  // what was on the way has arrived
  unit.m_nWatchdog = 0;
  for (int i = 0; i < CDlgLive::kWatchdogTicks; ++i) unit.OnUnitTick();
  EXPECT_EQ(unit.m_nWatchdog.load(), CDlgLive::kWatchdogTicks);
  // The stream's next frame is a camera event: the count starts again.
  standIns.camera(0).setSilent(false);
  ASSERT_TRUE(testsupport::waitUntil([&] { return unit.m_nWatchdog.load() == 0; }));
  tickTimes(unit, 100);
  EXPECT_EQ(standIns.camera(0).commandCount("RI"), 1);
  EXPECT_EQ(unit.m_bConnected.load(), 1);
  // Ticks wake the worker, whose passes reach the frames.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    unit.OnUnitTick();
    std::lock_guard<std::mutex> hold(unit.m_lock);
    return unit.m_fMax > 100.0f;  // the stand-in's hot spot (150 degrees)
  }));
}

// A frame completed while the window thread is held (here asleep, then
// waiting for the camera) marks the camera alive and reaches the frame worker
// with no event-loop turn: a long draw or a dialog does not age the watchdog.
TEST(UnitLifecycle, FrameWhileTheWindowThreadIsHeldMarksTheCameraAlive) {
  ViewScope scope;
  StandIns standIns;
  ASSERT_TRUE(standIns.make({SimCameraType::T160x120}));
  CDlgLive& unit = scope.unit(2);
  aimAt(unit, scope.view, standIns, 0, 160);
  unit.Relink();
  ASSERT_TRUE(testsupport::waitUntil([&] { return unit.m_bConnected.load() == 1; }));
  // The stand-in runs on this thread, so it goes quiet while the thread is
  // held; a camera of its own address sends the frame instead.
  standIns.camera(0).setSilent(true);
  testsupport::pump(100);
  const uint64_t before = unit.m_pLink->counters().framesProcessed.load();
  unit.m_nWatchdog = 400;
  unit.m_bConnected = 0;

  const CameraLink* link = unit.m_pLink;
  const int port = standIns.basePort;
  std::thread camera([link, port, before] {
    QUdpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0)) return;
    for (const auto& d : linktest::frameDatagrams(160, [](int, int) { return 5000; }))
      socket.writeDatagram(reinterpret_cast<const char*>(d.data()), static_cast<qint64>(d.size()),
                           QHostAddress(QStringLiteral("127.0.0.1")), static_cast<quint16>(port));
    // Bounded: a link that never takes the frame ends the wait too.
    for (int i = 0; i < 1000 && link->counters().framesProcessed.load() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  camera.join();
  EXPECT_EQ(unit.m_nWatchdog.load(), 0);
  EXPECT_EQ(unit.m_bConnected.load(), 1);
  EXPECT_EQ(link->counters().framesProcessed.load(), before + 1);
}

TEST(UnitLifecycle, SilentCameraIsRelinkedAfter450QuietTicks) {
  ViewScope scope;
  StandIns standIns;
  ASSERT_TRUE(standIns.make({SimCameraType::T80x60}));
  CDlgLive& unit = scope.unit(0);
  unit.m_nMainCell = 4;
  std::vector<std::pair<int, int>> greyed;
  QObject::connect(&unit, &CDlgLive::cellTitlesGrey,
                   [&](int mainCell, int subCell) { greyed.emplace_back(mainCell, subCell); });
  aimAt(unit, scope.view, standIns, 0, 80);
  unit.Relink();
  ASSERT_TRUE(testsupport::waitUntil([&] { return unit.m_bConnected.load() == 1; }));
  standIns.camera(0).setSilent(true);
  testsupport::pump(100);  // what was on the way has arrived
  greyed.clear();
  unit.m_nWatchdog = 0;

  tickTimes(unit, CDlgLive::kWatchdogTicks);
  EXPECT_EQ(standIns.camera(0).commandCount("RI"), 1);
  tickTimes(unit, 1);
  EXPECT_EQ(unit.m_nWatchdog.load(), 0);
  EXPECT_EQ(unit.m_bConnected.load(), 0);
  EXPECT_TRUE(unit.linked());
  ASSERT_TRUE(testsupport::waitUntil([&] { return standIns.camera(0).commandCount("RI") == 2; }));
  // Once for the stopped link, once for the camera still not answering.
  const std::vector<std::pair<int, int>> expected{{4, -1}, {4, -1}};
  EXPECT_EQ(greyed, expected);

  // Not marked linked in the view: the watchdog stays still.
  scope.view.m_bLink[0] = 0;
  tickTimes(unit, CDlgLive::kWatchdogTicks + 5);
  EXPECT_EQ(unit.m_nWatchdog.load(), 0);
}

TEST(UnitLifecycle, UnitsWithOneAddressAndNoMirrorMarkBothConnect) {
  ViewScope scope;
  StandIns standIns;
  ASSERT_TRUE(standIns.make({SimCameraType::T80x60, SimCameraType::T80x60}));
  CDlgLive& first = scope.unit(0);
  CDlgLive& second = scope.unit(1);
  aimAt(first, scope.view, standIns, 0, 80);
  aimAt(second, scope.view, standIns, 1, 80);
  first.Relink();
  second.Relink();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return first.m_bConnected.load() == 1 && second.m_bConnected.load() == 1; }));
  EXPECT_EQ(standIns.camera(0).commandCount("RI"), 1);
  EXPECT_EQ(standIns.camera(1).commandCount("RI"), 1);
}

TEST(UnitLifecycle, MirrorPairsWithTheFirstLowerUnitOfTheSameAddressText) {
  const struct {
    const char* name;
    int mirrorIndex;
    QString mirrorAddress;
    int expectedCopy;
    int expectedSource;
  } cases[] = {
      {"first lower match", 5, QStringLiteral("10.1.1.7"), 1, 2},
      {"exact text only", 5, QStringLiteral("10.1.1.07"), 0, 0},
      {"index 0 has no candidate", 0, QStringLiteral("10.1.1.7"), 0, 0},
      {"higher units do not count", 1, QStringLiteral("10.1.1.9"), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewScope scope;
    scope.unit(1).m_strIP = QStringLiteral("10.1.1.8");
    scope.unit(2).m_strIP = QStringLiteral("10.1.1.7");
    scope.unit(4).m_strIP = QStringLiteral("10.1.1.7");
    scope.unit(6).m_strIP = QStringLiteral("10.1.1.9");
    CDlgLive& mirror = scope.unit(c.mirrorIndex);
    mirror.m_strIP = c.mirrorAddress;
    mirror.m_bCopy = 1;
    mirror.Relink();
    EXPECT_EQ(mirror.m_bCopy, c.expectedCopy);
    EXPECT_EQ(mirror.m_nCopySource, c.expectedSource);
    EXPECT_TRUE(mirror.linked());  // a mirror has an unconnected link of its own
  }
}

TEST(UnitLifecycle, FrameSizeFollowsTheSensorType) {
  const struct {
    int type, width, height;
  } cases[] = {{80, 80, 60}, {160, 160, 120}, {384, 384, 288}, {320, 384, 288}, {0, 384, 288}};
  ViewScope scope;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    CDlgLive& unit = scope.unit(9);
    unit.m_nType = c.type;
    unit.Relink();
    EXPECT_EQ(unit.m_nWidth, c.width);
    EXPECT_EQ(unit.m_nHeight, c.height);
    std::lock_guard<std::mutex> hold(unit.m_lock);
    EXPECT_EQ(unit.m_pLink->width(), c.width);
    EXPECT_EQ(unit.m_pLink->height(), c.height);
    EXPECT_EQ(unit.m_matThermal.size(), cv::Size(c.width, c.height));
    EXPECT_EQ(unit.m_matMask.size(), cv::Size(c.width, c.height));
    ASSERT_NE(unit.m_pTenths, nullptr);
  }
}

TEST(UnitLifecycle, RelinkResetsRoiResultsAndMarksSnapshotsDue) {
  ViewScope scope;
  testsupport::ProgramHome home;
  scope.view.initPaths(home.path());
  home.write(QStringLiteral("YRALumetRoi.ini"), "[CAM2]\nENABLE_0=1\nENABLE_3=1\nSX_3=500\n");
  CDlgLive& unit = scope.unit(2);
  unit.m_nType = 160;
  std::fill(std::begin(unit.m_fRoiMax), std::end(unit.m_fRoiMax), 55.0f);
  std::fill(std::begin(unit.m_fRoiMin), std::end(unit.m_fRoiMin), 44.0f);
  std::fill(std::begin(unit.m_fRoiAvg), std::end(unit.m_fRoiAvg), 50.0f);
  unit.m_bDbSnapshotPending = 0;
  unit.m_bManualPending = 0;
  unit.Relink();
  for (int k = 0; k < kRoiSlots; ++k) {
    EXPECT_EQ(unit.m_fRoiMax[k], -100.0f);
    EXPECT_EQ(unit.m_fRoiMin[k], -100.0f);
    EXPECT_EQ(unit.m_fRoiAvg[k], -100.0f);
  }
  EXPECT_EQ(unit.m_bDbSnapshotPending, 1);
  EXPECT_EQ(unit.m_bManualPending, 1);
  // The ROI file went into the new link's table, clamped to its frame.
  EXPECT_EQ(unit.m_nRoiCnt, 2);
  std::lock_guard<std::mutex> hold(unit.m_lock);
  EXPECT_EQ(unit.m_pLink->rois()[3].ENABLE, 1);
  EXPECT_EQ(unit.m_pLink->rois()[3].SX, 159);
}

TEST(UnitLifecycle, StopLinkGreysCellsOnlyForALinkAndDropsLinkBuffers) {
  ViewScope scope;
  CDlgLive& unit = scope.unit(1);
  unit.m_nMainCell = 2;
  unit.m_nSubCell = 7;
  int greyed = 0;
  QObject::connect(&unit, &CDlgLive::cellTitlesGrey, [&](int mainCell, int subCell) {
    EXPECT_EQ(mainCell, 2);
    EXPECT_EQ(subCell, 7);
    ++greyed;
  });
  unit.StopLink();  // never linked
  EXPECT_EQ(greyed, 0);
  unit.m_nType = 80;
  unit.Relink();
  unit.m_bConnected = 1;
  unit.StopLink();
  EXPECT_EQ(greyed, 1);
  EXPECT_FALSE(unit.linked());
  EXPECT_EQ(unit.m_bConnected.load(), 0);
  EXPECT_EQ(unit.m_pTenths, nullptr);
  EXPECT_TRUE(unit.m_matThermal.empty());
  EXPECT_TRUE(unit.m_matMask.empty());
}

TEST(UnitLifecycle, CameraEventsMarkTheCameraAlive) {
  const struct {
    int code, value, light;
  } cases[] = {{10, 0, 0}, {7, 1, 1}, {7, 0, 0}, {23, 12345, 0}, {0, -3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    CDlgLive unit(0);
    unit.m_nWatchdog = 300;
    unit.OnCameraEvent(c.code, c.value);
    EXPECT_EQ(unit.m_nWatchdog.load(), 0);
    EXPECT_EQ(unit.m_bConnected.load(), 1);
    EXPECT_EQ(unit.m_bLightState.load(), c.light);
  }
}

TEST(UnitLifecycle, InitArmsBothTimersAndAnIdleUnitHoldsNoFrameBuffers) {
  CDlgLive unit(0);
  EXPECT_FALSE(unit.timersArmed());
  EXPECT_EQ(unit.m_pTenths, nullptr);
  unit.m_fDeltaRef[4] = 31.0f;
  unit.m_bMaskEnable[2] = 1;
  unit.OnInitDialog();
  EXPECT_TRUE(unit.timersArmed());
  EXPECT_EQ(unit.m_fDeltaRef[4], 200.0f);
  EXPECT_EQ(unit.m_bMaskEnable[2], 0);
  EXPECT_EQ(unit.m_pTenths, nullptr);
  EXPECT_TRUE(unit.m_jpegBuffer.empty());
}
