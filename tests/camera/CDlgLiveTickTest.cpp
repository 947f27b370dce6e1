// The unit tick's alarm actions, driven tick by tick.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>

#include "TickFixtures.h"
#include "camera/CameraLink.h"
#include "camera/SiemensAlarmFrame.h"
#include "platform/IniFile.h"

using namespace ticktest;

class UnitTick : public TickFixture {};

TEST_F(UnitTick, PopupOnTheFirstActiveTickAndAfterClosingAgainAfter721WithSoundAndFrame) {
  scope.view.m_bSiemensUse = 1;
  scope.view.m_bErrorView = 1;
  RecordingPopup* popup = nullptr;
  CDlgLive& unit = linkedUnit(6, &popup);
  setAlarm(unit, 2, 4, 131.5f);

  tick(unit);
  ASSERT_EQ(popup->raised.size(), 1u);
  EXPECT_EQ(popup->raised[0].camera, 6);
  EXPECT_EQ(popup->raised[0].roi, 4);
  EXPECT_EQ(popup->raised[0].temperature, 131.5f);
  EXPECT_EQ(popup->raised[0].kind, 2);
  EXPECT_EQ(unit.m_bPopupShown, 1);
  EXPECT_EQ(unit.m_bInstantRequest.load(), 1);
  EXPECT_EQ(sounds.played.size(), 1u);
  EXPECT_EQ(outputs.siemens.size(), 1u);

  unit.OnPopupClosed();
  unit.m_bInstantRequest = 0;
  sounds.played.clear();
  outputs.siemens.clear();
  // REALARM 60: 720 ticks of silence, the popup, its sound and a frame on the 721st.
  tick(unit, 720);
  EXPECT_EQ(popup->raised.size(), 1u);
  EXPECT_EQ(unit.m_bPopupShown, 0);
  EXPECT_TRUE(sounds.played.empty());
  EXPECT_TRUE(outputs.siemens.empty());
  EXPECT_EQ(unit.m_bInstantRequest.load(), 0);
  tick(unit);
  EXPECT_EQ(popup->raised.size(), 2u);
  EXPECT_EQ(unit.m_bPopupShown, 1);
  EXPECT_EQ(sounds.played.size(), 1u);  // the close set the sound count back: at once
  EXPECT_EQ(unit.m_bInstantRequest.load(), 1);
  // The frames keep their own count, which only the end of the alarm resets:
  // the next one is due 601 counted ticks after the last.
  EXPECT_TRUE(outputs.siemens.empty());
  tick(unit, 599);
  EXPECT_TRUE(outputs.siemens.empty());
  tick(unit);
  EXPECT_EQ(outputs.siemens.size(), 1u);

  // An open popup is not raised again while the alarm lasts.
  tick(unit, 800);
  EXPECT_EQ(popup->raised.size(), 2u);
}

// A repeat of 0 or below, which only a settings file can hold, brings a closed
// popup back after one second as a repeat of 1 does, not on the next tick.
TEST_F(UnitTick, RepeatOfZeroOrBelowBringsTheClosedPopupBackAfterOneSecond) {
  const int repeats[] = {1, 0, -5, INT_MIN};
  for (int i = 0; i < int(std::size(repeats)); ++i) {
    SCOPED_TRACE(repeats[i]);
    scope.view.m_nRealarm = repeats[i];
    RecordingPopup* popup = nullptr;
    CDlgLive& unit = linkedUnit(i, &popup);
    setAlarm(unit, 2);
    tick(unit);
    ASSERT_EQ(popup->raised.size(), 1u);
    unit.OnPopupClosed();
    tick(unit, CDlgLive::kTicksPerSecond);
    EXPECT_EQ(popup->raised.size(), 1u);
    EXPECT_EQ(unit.m_bPopupShown, 0);
    tick(unit);
    EXPECT_EQ(popup->raised.size(), 2u);
  }
}

TEST_F(UnitTick, SoundEvery51TicksWarningAndDangerFilesDeltaAndFlameSilent) {
  const QString warning = home.file(QStringLiteral("Alarm.wav"));
  const QString danger = home.file(QStringLiteral("Alarm2.wav"));
  const struct {
    int level;
    QString file;
  } cases[] = {{1, warning}, {2, danger}, {3, QString()}, {4, QString()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    RecordingPopup* popup = nullptr;
    CDlgLive& unit = linkedUnit(c.level, &popup);
    setAlarm(unit, c.level);
    sounds.played.clear();
    tick(unit, 103);                      // ticks 1, 52 and 103
    ASSERT_EQ(popup->raised.size(), 1u);  // the popup comes for every level
    EXPECT_EQ(popup->raised[0].kind, c.level);
    if (c.file.isEmpty())
      EXPECT_TRUE(sounds.played.empty());
    else
      EXPECT_EQ(sounds.played, (std::vector<QString>{c.file, c.file, c.file}));
    scope.drop(c.level);
  }
}

TEST_F(UnitTick, SiemensFrameEvery601TicksOnlyWithSiemensInUse) {
  CDlgLive& unit = linkedUnit(2);
  {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    unit.m_fMax = -5.5f;
  }
  setAlarm(unit, 1);

  scope.view.m_bSiemensUse = 0;
  tick(unit, 700);
  EXPECT_TRUE(outputs.siemens.empty());
  EXPECT_EQ(unit.m_nSiemensCnt, 0);  // stays as it is while SIMENS_USE is off

  scope.view.m_bSiemensUse = 1;
  tick(unit, 1203);  // ticks 1, 602 and 1203
  ASSERT_EQ(outputs.siemens.size(), 3u);
  const QByteArray frame = outputs.siemens[0];
  ASSERT_EQ(frame.size(), 50);
  EXPECT_EQ(frame.mid(4, 2).toHex(' '), QByteArray("ff c9"));   // camera 3's maximum
  EXPECT_EQ(frame.mid(24, 2).toHex(' '), QByteArray("00 01"));  // camera 3 alarming
  EXPECT_EQ(frame.at(49), 2);

  // Without anything to send on, the frame is lost but the count goes on.
  scope.view.m_pAlarmOutputs = nullptr;
  tick(unit, 5);
  EXPECT_EQ(unit.m_nSiemensCnt, 6);
  scope.view.m_pAlarmOutputs = &outputs;
}

TEST_F(UnitTick, AlarmEndResetsTheCountsAndAnOpenPopupStaysShown) {
  scope.view.m_bSiemensUse = 1;
  scope.view.m_Sms.m_nMax = 1;
  CDlgLive& unit = linkedUnit(0);
  setAlarm(unit, 2);
  tick(unit, 5);
  EXPECT_EQ(unit.m_nSiemensCnt, 5);
  EXPECT_EQ(unit.m_nSmsCnt, 5);
  setAlarm(unit, 0);
  tick(unit);
  EXPECT_EQ(unit.m_nSiemensCnt, 0);
  EXPECT_EQ(unit.m_nPopupCnt, CDlgLive::kPopupIdle);
  EXPECT_EQ(unit.m_bPopupShown, 1);
  // The SMS count is set back every tick (then counts this one): no SMS follows.
  EXPECT_EQ(unit.m_nSmsCnt, 1);
  tick(unit, 100);
  EXPECT_TRUE(outputs.sms.empty());
}

// The operator left the popup open and it went under other windows: the next
// alarm raises it again, once, with that alarm's values.
TEST_F(UnitTick, ANewAlarmRaisesAPopupThatWasLeftOpenOnce) {
  RecordingPopup* popup = nullptr;
  CDlgLive& unit = linkedUnit(3, &popup);
  setAlarm(unit, 2, 4, 131.5f);
  tick(unit, 100);
  ASSERT_EQ(popup->raised.size(), 1u);
  setAlarm(unit, 0);
  tick(unit, 10);
  EXPECT_EQ(unit.m_bPopupShown, 1);
  setAlarm(unit, 1, 7, 99.5f);
  tick(unit);
  ASSERT_EQ(popup->raised.size(), 2u);
  EXPECT_EQ(popup->raised[1].roi, 7);
  EXPECT_EQ(popup->raised[1].temperature, 99.5f);
  EXPECT_EQ(popup->raised[1].kind, 1);
  tick(unit, 800);
  EXPECT_EQ(popup->raised.size(), 2u);
}

TEST_F(UnitTick, SmsWithMaxZeroGoesInTheTickThatRaisesThePopup) {
  scope.view.m_Sms.m_nMax = 0;
  RecordingPopup* popup = nullptr;
  CDlgLive& unit = linkedUnit(4, &popup);
  setAlarm(unit, 1, 0, 85.25f);
  tick(unit);
  EXPECT_EQ(popup->raised.size(), 1u);
  EXPECT_EQ(outputs.sms, std::vector<QString>{QStringLiteral("[가열로 5 85.2이상온도감지!]\n")});
  EXPECT_EQ(scope.view.m_Sms.m_bSent.load(), 1);
  tick(unit, 50);
  EXPECT_EQ(outputs.sms.size(), 1u);
}

TEST_F(UnitTick, OneSmsForTheWholeProgramUntilSomePopupCloses) {
  scope.view.m_Sms.m_nMax = 1;  // 12 ticks
  CDlgLive& first = linkedUnit(0);
  CDlgLive& second = linkedUnit(1);
  setAlarm(first, 2, 0, 120.0f);
  setAlarm(second, 2, 1, 140.0f);
  for (int round = 0; round < 11; ++round) {
    tick(first);
    tick(second);
  }
  EXPECT_TRUE(outputs.sms.empty());
  tick(first);  // its 12th tick after the popup
  tick(second);
  ASSERT_EQ(outputs.sms.size(), 1u);
  EXPECT_EQ(outputs.sms[0], QStringLiteral("[가열로 1 120.0이상온도감지!]\n"));
  EXPECT_EQ(second.m_nSmsCnt, 11);  // held while the flag is set
  for (int round = 0; round < 100; ++round) {
    tick(first);
    tick(second);
  }
  EXPECT_EQ(outputs.sms.size(), 1u);

  first.OnPopupClosed();  // clears the program's flag
  EXPECT_EQ(scope.view.m_Sms.m_bSent.load(), 0);
  tick(first);
  tick(second);
  ASSERT_EQ(outputs.sms.size(), 2u);
  EXPECT_EQ(outputs.sms[1], QStringLiteral("[가열로 2 140.0이상온도감지!]\n"));
}

TEST_F(UnitTick, DrawsTheCellsOfALinkedConnectedCameraOnly) {
  CDlgLive& unit = linkedUnit(7);
  tick(unit);
  EXPECT_TRUE(outputs.drawn.empty());  // no cells
  unit.m_nMainCell = 3;
  tick(unit);
  unit.m_nSubCell = 0;
  tick(unit);
  EXPECT_EQ(outputs.drawn, (std::vector<int>{7, 7}));
  EXPECT_EQ(outputs.subDrawn, std::vector<int>{7});

  unit.m_bConnected = 0;
  tick(unit);
  unit.StopLink();
  unit.m_bConnected = 1;
  tick(unit);
  EXPECT_EQ(outputs.drawn.size(), 2u);
  EXPECT_EQ(outputs.subDrawn.size(), 1u);
}

TEST_F(UnitTick, ManualRangeReachesEachNewLinkOnce) {
  CDlgLive& unit = scope.unit(5);
  unit.m_nType = 80;
  unit.m_bAuto = 0;
  unit.m_fManualL = 20.0f;
  unit.m_fManualH = 40.0f;
  unit.Relink();
  tick(unit);  // not connected yet: nothing
  EXPECT_FALSE(unit.m_pLink->manualRange());
  EXPECT_EQ(unit.m_bManualPending, 1);

  unit.OnCameraEvent(10, 0);
  tick(unit);
  EXPECT_TRUE(unit.m_pLink->manualRange());
  EXPECT_EQ(unit.m_bManualPending, 0);
  const int high = unit.m_pLink->manualHighRaw();
  EXPECT_GT(high, unit.m_pLink->manualLowRaw());
  // The set-up window switched it off meanwhile: the tick leaves it.
  unit.m_pLink->SetManualRange(20.0f, 40.0f, false);
  tick(unit);
  EXPECT_FALSE(unit.m_pLink->manualRange());

  unit.Relink();
  unit.OnCameraEvent(10, 0);
  tick(unit);
  EXPECT_TRUE(unit.m_pLink->manualRange());
  EXPECT_EQ(unit.m_pLink->manualHighRaw(), high);

  // Automatic range: the request waits.
  unit.m_bAuto = 1;
  unit.Relink();
  unit.OnCameraEvent(10, 0);
  tick(unit);
  EXPECT_FALSE(unit.m_pLink->manualRange());
  EXPECT_EQ(unit.m_bManualPending, 1);
}

TEST_F(UnitTick, PendingEventEntryIsWrittenByTheNextTickAlarmOrNot) {
  const struct {
    const char* name;
    bool linked;
    int level;
  } cases[] = {{"alarming", true, 2}, {"alarm over", true, 0}, {"unlinked", false, 0}};
  int position = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgLive& unit = linkedUnit(8);
    if (!c.linked) unit.StopLink();
    setAlarm(unit, c.level);
    {
      std::lock_guard<std::mutex> hold(unit.m_lock);
      unit.m_strRecordDate = QStringLiteral("20261217");
      unit.m_strRecordBase = QStringLiteral("101500");
      unit.m_strRecordPath = QStringLiteral("/rec/20261217/CAM9/EVENT/101500");
      unit.m_bEventLogPending = 1;
    }
    tick(unit);
    EXPECT_EQ(unit.m_bEventLogPending.load(), 0);
    EXPECT_EQ(unit.m_strInfoPath, QStringLiteral("/rec/20261217/CAM9/EVENT/101500.ini"));
    const QString section = QStringLiteral("EVENT%1").arg(position++);
    EXPECT_EQ(profileString(scope.view.m_strEventPath, section, u"PATH"),
              QStringLiteral("/rec/20261217/CAM9/EVENT/101500"));
    EXPECT_EQ(profileString(scope.view.m_strEventPath, section, u"CAM"), QStringLiteral("8"));
    scope.drop(8);
  }
}

TEST_F(UnitTick, WatchdogStillRelinksAnAlarmingCameraThatWentQuiet) {
  scope.view.m_Sms.m_nMax = 1000;
  CDlgLive& unit = linkedUnit(3);
  // An address and a port the link cannot bind (nothing is opened), marked linked.
  unit.m_strIP = QStringLiteral("127.0.0.2");
  unit.m_nPort = 50000;
  scope.view.m_bLink[3] = 1;
  unit.m_nMainCell = 1;
  unit.OnCameraEvent(10, 0);
  setAlarm(unit, 2);
  const CameraLink* before = unit.m_pLink;

  tick(unit, CDlgLive::kWatchdogTicks);
  EXPECT_EQ(unit.m_pLink, before);
  EXPECT_EQ(outputs.drawn.size(), static_cast<size_t>(CDlgLive::kWatchdogTicks));
  unit.m_bDbSnapshotPending = 0;
  tick(unit);  // the 451st quiet tick relinks before anything is drawn
  EXPECT_NE(unit.m_pLink, nullptr);
  EXPECT_EQ(unit.m_bConnected.load(), 0);
  EXPECT_EQ(unit.m_nWatchdog.load(), 0);
  EXPECT_EQ(unit.m_bDbSnapshotPending, 1);
  EXPECT_EQ(outputs.drawn.size(), static_cast<size_t>(CDlgLive::kWatchdogTicks));
  // The counters live in the unit: the popup stays, the SMS count goes on.
  EXPECT_EQ(unit.m_bPopupShown, 1);
  const int sms = unit.m_nSmsCnt;
  EXPECT_EQ(sms, CDlgLive::kWatchdogTicks + 1);
  tick(unit, 3);
  EXPECT_EQ(unit.m_nSmsCnt, sms + 3);
  EXPECT_EQ(outputs.drawn.size(), static_cast<size_t>(CDlgLive::kWatchdogTicks));

  unit.OnCameraEvent(10, 0);  // the camera answers again
  tick(unit);
  EXPECT_EQ(outputs.drawn.size(), static_cast<size_t>(CDlgLive::kWatchdogTicks) + 1);
}
