// A camera recording continuously over loopback while its record root is not
// there yet (a volume mounted late): the unit's worker and the real recorder
// write nothing anywhere, the operator hears of it once, and recording starts
// under the root as soon as it appears, without a relink.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <chrono>

#include "TestSupport.h"
#include "UnitFixtures.h"
#include "camera/AlarmOutputs.h"
#include "camera/CameraRecorder.h"

using namespace unittest;

namespace {

struct RecordingNotices : AlarmOutputs {
  QStringList failingFolders;
  int resumed = 0;
  void SendCheckerSwitch(int, bool) override {}
  void SendAlarmToLinks() override {}
  void RecordingsFailing(const QString& folder) override { failingFolders << folder; }
  void RecordingsResumed() override { ++resumed; }
};

bool tickUntil(CDlgLive& unit, const std::function<bool()>& pred) {
  return testsupport::waitUntil([&] {
    unit.OnUnitTick();
    return pred();
  });
}

qint64 sizeOf(const QString& path) { return QFileInfo(path).size(); }

}  // namespace

TEST(RecordRootEndToEnd, ContinuousRecordingStartsOnceTheRootAppears) {
  testsupport::ProgramHome home;
  RecordingNotices notices;  // outlives the units that report to it
  ViewScope scope;
  StandIns standIns;
  ASSERT_TRUE(standIns.make({SimCameraType::T80x60}, 30));
  ViewRecord& view = scope.view;
  view.initPaths(home.path());
  view.m_pAlarmOutputs = &notices;
  const QString root = home.path() + QStringLiteral("/volume/rec");
  view.setRecordRoot(root);
  view.setDateTimeNames({QStringLiteral("20261217"), QStringLiteral("101500"), QString()});
  view.m_bARec = 1;
  view.m_bARecIR = 1;
  view.m_recordingHealth.setResumeHold(std::chrono::milliseconds(300));

  CDlgLive& unit = scope.unit(0);
  aimAt(unit, view, standIns, 0, 80);
  unit.Relink();
  unit.m_pRecorder = std::make_unique<CameraRecorder>();

  ASSERT_TRUE(tickUntil(unit, [&] { return !notices.failingFolders.isEmpty(); }));
  const auto passesBefore = unit.workerPasses();
  ASSERT_TRUE(tickUntil(unit, [&] { return unit.workerPasses() >= passesBefore + 10; }));
  EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/volume")));
  EXPECT_EQ(notices.failingFolders, QStringList({root + QStringLiteral("/20261217/CAM1/ALWAYS")}));

  ASSERT_TRUE(QDir().mkpath(root));  // the volume is there now
  const QString bin = root + QStringLiteral("/20261217/CAM1/ALWAYS/101500.bin");
  const qint64 frameBytes = 80 * 60 * 2;
  ASSERT_TRUE(tickUntil(unit, [&] { return sizeOf(bin) >= 6 + 3 * frameBytes; }));
  EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/20261217/CAM1/ALWAYS/101500.ini")));
  ASSERT_TRUE(tickUntil(unit, [&] { return notices.resumed > 0; }));
  unit.StopLink();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(notices.failingFolders.size(), 1);
  EXPECT_EQ(notices.resumed, 1);
}
