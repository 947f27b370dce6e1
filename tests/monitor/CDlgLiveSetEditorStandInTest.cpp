// An ROI drawn in the set-up window over a stand-in camera's hot region
// raises the camera's alarm, and OK keeps it across a reload.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <mutex>

#include "../camera/UnitFixtures.h"
#include "UnitViewFixture.h"
#include "camera/CameraLink.h"
#include "monitor/CDlgLiveSet.h"
#include "monitor/PictureFrame.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"

namespace {

class LiveSetStandInTest : public monitortest::UnitViewFixture {};

TEST_F(LiveSetStandInTest, AnAcceptedRoiOverTheHotRegionAlarmsAndSurvivesAReload) {
  unittest::StandIns standIns;
  ASSERT_TRUE(standIns.make({SimCameraType::T160x120}));
  SimScene& scene = standIns.camera(0).scene();
  scene.setHotSpot(false);
  scene.setBackground(25.0f);
  scene.setRegion(QRect(40, 30, 30, 20), 300.0f);  // columns 40..69, rows 30..49
  view.m_bInspection = 1;
  view.m_nDelay = 0;
  view.AccessLevel = 1;
  view.m_nLang = 0;
  CDlgLive& u = unit(5);
  unittest::aimAt(u, view, standIns, 0, 160);
  u.Relink();
  ASSERT_TRUE(testsupport::waitUntil([&] {
    u.OnUnitTick();
    return u.m_bConnected.load() == 1;
  }));

  RecordingMessageService messages;
  CDlgLiveSet window(view);
  window.setModalRunner([](QDialog&) {});
  window.Open(5, 0, 0);
  window.m_nPassesSinceShown = CDlgLiveSet::kEditorWarmUpPasses;
  // 160 x 120 on 640 x 480: sensor pixel s at window coordinate 10 + 4 s.
  QWidget* picture = window.picture();
  const QPoint from(10 + 4 * 45 - 10, 10 + 4 * 35 - 10), to(10 + 4 * 60 - 10, 10 + 4 * 45 - 10);
  QTest::mousePress(picture, Qt::LeftButton, {}, from);
  QTest::mouseMove(picture, to);
  QTest::mouseRelease(picture, Qt::LeftButton, {}, to);
  ASSERT_EQ(messages.shown.size(), 1u);
  ASSERT_EQ(u.m_nRoiCnt, 1);

  EXPECT_TRUE(testsupport::waitUntil([&] {
    u.OnUnitTick();
    return u.m_bAlarmActive.load() == 1;
  }));
  {
    std::lock_guard<std::mutex> hold(u.m_lock);
    EXPECT_NEAR(u.m_fRoiMax[0], 300.0f, 0.5f);
    EXPECT_EQ(u.m_nAlarmLevel.load(), 2);
  }

  window.okButton()->click();
  EXPECT_FALSE(window.isVisible());
  u.StopLink();
  u.Relink();  // what Reload's relink does: the file again
  EXPECT_EQ(u.m_nRoiCnt, 1);
  std::lock_guard<std::mutex> hold(u.m_lock);
  const RoiSetting r = u.m_pLink->rois()[0];
  EXPECT_EQ(r.ENABLE, 1);
  EXPECT_EQ(r.SX, 45);
  EXPECT_EQ(r.SY, 35);
  EXPECT_EQ(r.EX, 60);
  EXPECT_EQ(r.EY, 45);
}

}  // namespace
