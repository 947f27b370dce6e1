/*
 * Checks how per-ROI temperatures and a flame signal become an alarm level, and how that level
 * becomes an active alarm with an event. The first part feeds tables of cases straight to
 * alarmscan::Scan, which takes everything through its input. The second drives
 * CheckAlarmAndRecordEvent on a unit, one call per pass, where results depend on the passes
 * before: alarming passes add to a count, the alarm turns active once that count exceeds a limit
 * derived from the delay, and a quiet pass clears it. A recorder put into the unit notes which
 * passes reach event recording.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <climits>
#include <limits>

#include "UnitFixtures.h"
#include "camera/AlarmScan.h"
#include "camera/AviWriter.h"
#include "camera/CameraLink.h"

using namespace unittest;

namespace {

// One row of the scan table: the inputs first, then from `level` on the result expected. Rows are
// written by position, so the order of the fields matters.
struct ScanCase {
  const char* name;
  // Per ROI slot used: enable, mode, watched value.
  std::vector<std::tuple<int, int, float>> rois;
  bool deltaUse;
  std::vector<float> references;  // for the first slots; the rest 200.0
  int flameMode;
  bool flameOn;
  int level;
  // Whether the scan names a slot and its temperature. When false, the `roi` and `temperature` of
  // the row are not compared. It can be true at level 0: a closed flame gate still names the slot
  // that reached 500.
  bool named;
  int roi;
  float temperature;
};

// Builds a full set of slots from the row and scans it once. With `counted` null the slots are
// taken as having results, as the table's rows rely on.
alarmscan::Result scan(const ScanCase& c, const bool* counted = nullptr) {
  RoiSetting rois[kRoiSlots];
  float maxima[kRoiSlots], minima[kRoiSlots], averages[kRoiSlots], refs[kRoiSlots];
  for (int k = 0; k < kRoiSlots; ++k) {
    // Far below LV1 and every reference, so a scan that reads the wrong statistic for a mode finds
    // nothing and its row fails.
    maxima[k] = minima[k] = averages[k] = -100.0f;
    // With the allowance of 10 a slot left at this reference needs more than 210 degrees for delta
    // T, so only slots given their own reference can raise it in the table.
    refs[k] = 200.0f;
  }
  for (size_t k = 0; k < c.rois.size(); ++k) {
    const auto [enable, mode, value] = c.rois[k];
    rois[k].ENABLE = enable;
    rois[k].MODE = mode;
    // Only the watched statistic carries the value.
    (mode == 0 ? maxima : mode == 1 ? minima : averages)[k] = value;
  }
  for (size_t k = 0; k < c.references.size(); ++k) refs[k] = c.references[k];
  alarmscan::Input in;
  in.rois = rois;
  in.maxima = maxima;
  in.minima = minima;
  in.averages = averages;
  in.counted = counted;
  in.references = refs;
  // Delta T needs more than reference plus allowance: with a reference of 30, 40 degrees raises
  // nothing and 41 gives level 3.
  in.allowance = 10.0f;
  in.deltaUse = c.deltaUse;
  in.flameMode = c.flameMode;
  in.flameOn = c.flameOn;
  return alarmscan::Scan(in);
}

TEST(AlarmScan, LevelsRoisAndTemperatures) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ScanCase cases[] = {
      {"danger after a warning", {{1, 0, 85}, {1, 0, 130}}, false, {}, 0, false, 2, true, 1, 130},
      {"danger stops the scan", {{1, 0, 130}, {1, 0, 85}}, false, {}, 0, false, 2, true, 0, 130},
      {"last warning wins", {{1, 0, 85}, {1, 0, 90}}, false, {}, 0, false, 1, true, 1, 90},
      {"equal to LV1 is a warning", {{1, 0, 80}}, false, {}, 0, false, 1, true, 0, 80},
      {"equal to LV2 is danger", {{1, 0, 120}}, false, {}, 0, false, 2, true, 0, 120},
      {"below LV1 is nothing", {{1, 0, 79.9f}}, false, {}, 0, false, 0, false, 0, 0},
      {"reference + allowance is no delta T", {{1, 0, 40}}, true, {30}, 0, false, 0, false, 0, 0},
      {"delta T stops the scan", {{1, 0, 41}, {1, 0, 120}}, true, {30}, 0, false, 3, true, 0, 41},
      {"warning then delta T on one slot", {{1, 0, 85}}, true, {70}, 0, false, 3, true, 0, 85},
      {"delta T off", {{1, 0, 41}}, false, {30}, 0, false, 0, false, 0, 0},
      {"minimum watched in mode 1", {{1, 1, 125}}, false, {}, 0, false, 2, true, 0, 125},
      {"average watched in mode 5", {{1, 5, 95}}, false, {}, 0, false, 1, true, 0, 95},
      {"disabled slot passed over", {{0, 0, 500}, {1, 0, 81}}, false, {}, 0, false, 1, true, 1, 81},
      {"no number raises nothing", {{1, 0, nan}}, true, {30}, 0, false, 0, false, 0, 0},
      {"flame 1 on without ROIs", {}, false, {}, 1, true, 4, true, 0, 0},
      {"flame 1 on over a danger", {{1, 0, 500}}, false, {}, 1, true, 4, true, 0, 0},
      {"flame 1 off", {{1, 0, 85}}, false, {}, 1, false, 1, true, 0, 85},
      {"flame 2 off gates", {{1, 0, 500}}, false, {}, 2, false, 0, true, 0, 500},
      {"flame 2 on lets through", {{1, 0, 500}}, false, {}, 2, true, 2, true, 0, 500},
      {"flame 3 is flame 2", {{1, 0, 500}}, false, {}, 3, false, 0, true, 0, 500},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const alarmscan::Result r = scan(c);
    EXPECT_EQ(r.level, c.level);
    EXPECT_EQ(r.named, c.named);
    if (c.named) {
      EXPECT_EQ(r.roi, c.roi);
      EXPECT_FLOAT_EQ(r.temperature, c.temperature);
    }
  }
}

TEST(AlarmScan, RoiWithoutResultRaisesNothing) {
  // An ROI that counted no pixel: its minimum must not read as 1000 degrees.
  const ScanCase c{"", {{1, 1, 1000}, {1, 0, 85}}, false, {}, 0, false, 0, false, 0, 0};
  // Slot 0 stays uncounted, so its 1000 must be passed over. If it were read, it would be a danger
  // at slot 0 and end the scan before the 85 of slot 1, which gives the expected warning.
  bool counted[kRoiSlots] = {};
  counted[1] = true;
  const alarmscan::Result r = scan(c, counted);
  EXPECT_EQ(r.level, 1);
  EXPECT_EQ(r.roi, 1);
}

// Keeps the calls the unit makes to its recorder, so that a test can tell which passes recorded an
// event and at what level.
class RecordingRecorder : public UnitRecorder {
 public:
  void RecordEvent(CDlgLive&, int level) override { eventLevels.push_back(level); }
  void RecordAlways(CDlgLive&) override { ++always; }
  void RecordUser(CDlgLive&) override { ++user; }
  std::vector<int> eventLevels;
  int always = 0;
  int user = 0;
};

// A linked unit (no camera) whose ROI 0 watches its maximum at 80/120.
class Decision : public ::testing::Test {
 protected:
  // The unit takes ownership of the recorder, so the plain pointer is fetched before the move and
  // holds only as long as the unit keeps that recorder.
  Decision() : unit(scope.unit(4)) {
    scope.view.m_bInspection = 1;
    unit.m_nType = 80;
    unit.Relink();
    std::lock_guard<std::mutex> hold(unit.m_lock);
    unit.m_pLink->rois()[0].ENABLE = 1;
    auto recorder = std::make_unique<RecordingRecorder>();
    recorder_ = recorder.get();
    unit.m_pRecorder = std::move(recorder);
  }
  // One decision with ROI 0 at `degrees`; returns its result.
  int pass(float degrees) {
    // Sets the maximum by hand and marks it as a valid result, in place of a measured frame. The
    // ROI and temperature the decision reports are dropped here.
    unit.m_fRoiMax[0] = degrees;
    unit.m_bRoiResult[0] = true;
    int roi = -1;
    float temperature = -1;
    return unit.CheckAlarmAndRecordEvent(roi, temperature);
  }

  // Must stay declared before `unit`, which is bound to a unit obtained from it during
  // construction.
  ViewScope scope;
  CDlgLive& unit;
  RecordingRecorder* recorder_ = nullptr;
};

TEST_F(Decision, DelayCountsConsecutiveAlarmingPasses) {
  const struct {
    int delaySeconds;
    // The first pass that returns 1, one past the limit. The limit is ten passes per second of
    // delay and at least 5: 3 s gives 30, so pass 31 is active; 0 and negative delays give 5, so
    // pass 6 is.
    int activeOnPass;
  } cases[] = {{0, 6}, {3, 31}, {1, 11}, {-5, 6}, {INT_MIN, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delaySeconds);
    scope.view.m_nDelay = c.delaySeconds;
    // Clears the count and the active alarm left by the previous case; without it the first
    // alarming pass would already return 1.
    pass(20.0f);  // idle
    for (int n = 1; n < c.activeOnPass; ++n) {
      ASSERT_EQ(pass(130.0f), 0) << n;
      EXPECT_EQ(unit.m_nAlarmLevel.load(), 2);  // the level shows while pending
    }
    EXPECT_EQ(pass(130.0f), 1);
    EXPECT_EQ(pass(90.0f), 1);  // a change of level keeps the alarm
    EXPECT_EQ(unit.m_nAlarmLevel.load(), 1);
  }
}

// A delay from a settings file too long to count in passes: the limit and the
// count stop short of wrapping, so the alarm comes (after years) and stays.
TEST_F(Decision, AHugeDelayNeitherWrapsTheLimitNorTheCount) {
  // The limit stops one short of INT_MAX because the count must exceed it. With a 32-bit int,
  // 214748364 s still gives 2147483640, while one second more would overflow and is capped at
  // 2147483646.
  EXPECT_EQ(alarmscan::DelayLimit(INT_MAX), INT_MAX - 1);
  EXPECT_EQ(alarmscan::DelayLimit(INT_MAX / 10 + 1), INT_MAX - 1);
  EXPECT_EQ(alarmscan::DelayLimit(INT_MAX / 10), INT_MAX / 10 * 10);
  scope.view.m_nDelay = INT_MAX;
  EXPECT_EQ(pass(130.0f), 0);
  // Stands in for years of passes. The next two bring the count to INT_MAX - 2 and INT_MAX - 1,
  // not yet over the limit; the third reaches INT_MAX and turns the alarm active, and the count
  // then stays there.
  unit.m_nAlarmDelayCnt = INT_MAX - 3;
  EXPECT_EQ(pass(130.0f), 0);
  EXPECT_EQ(pass(130.0f), 0);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(pass(130.0f), 1) << n;
    EXPECT_EQ(unit.m_nAlarmDelayCnt, INT_MAX);
  }
}

TEST_F(Decision, AQuietPassStartsTheCountAgainAndClosesTheEvent) {
  scope.view.m_nDelay = 0;
  for (int n = 0; n < 4; ++n) pass(130.0f);
  pass(20.0f);
  // Had the quiet pass not cleared the four earlier passes, the second of these would be the sixth
  // in all and return 1.
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(pass(130.0f), 0) << n;
  EXPECT_EQ(pass(130.0f), 1);
  const std::vector<int> levels{2};
  EXPECT_EQ(recorder_->eventLevels, levels);  // only active passes record

  // An event under way, set up by hand with an open writer, so that the quiet pass below has
  // something to close.
  unit.m_bEventCaptured = 1;
  unit.m_bEventRec = 1;
  unit.m_nEventSegCnt = 40;
  QTemporaryDir folder;
  unit.m_pEventWriter = AviWriter::open(folder.filePath("e.avi"), {16, 16}, 9.0);
  ASSERT_TRUE(unit.m_pEventWriter);
  EXPECT_EQ(pass(20.0f), 0);
  EXPECT_EQ(unit.m_nAlarmLevel.load(), 0);
  EXPECT_EQ(unit.m_nAlarmDelayCnt, 0);
  EXPECT_EQ(unit.m_bEventCaptured, 0);
  EXPECT_EQ(unit.m_bEventRec, 0);
  EXPECT_EQ(unit.m_nEventSegCnt, 0);
  EXPECT_EQ(unit.m_pEventWriter, nullptr);
}

TEST_F(Decision, InspectionOffRaisesNothing) {
  scope.view.m_nDelay = 0;
  // Five passes fill the limit without exceeding it, so one more with inspection on would be
  // active. Switching it off must drop the count as well as the level.
  for (int n = 0; n < 5; ++n) pass(130.0f);
  scope.view.m_bInspection = 0;
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(pass(500.0f), 0);
    EXPECT_EQ(unit.m_nAlarmLevel.load(), 0);
  }
  EXPECT_EQ(unit.m_nAlarmDelayCnt, 0);
  EXPECT_TRUE(recorder_->eventLevels.empty());
}

TEST_F(Decision, NamesTheRoiOnlyWhenTheScanDoes) {
  unit.m_fRoiMax[0] = 130.0f;
  unit.m_bRoiResult[0] = true;
  // Values the scan would not give here, so an untouched argument can be told from a written one.
  // The decision is called directly because pass() hides both.
  int roi = 11;
  float temperature = 1.5f;
  unit.CheckAlarmAndRecordEvent(roi, temperature);
  EXPECT_EQ(roi, 0);
  EXPECT_FLOAT_EQ(temperature, 130.0f);
  unit.m_fRoiMax[0] = 20.0f;
  roi = 11;
  temperature = 1.5f;
  unit.CheckAlarmAndRecordEvent(roi, temperature);
  // Below LV1 nothing is named, and the caller's values must survive.
  EXPECT_EQ(roi, 11);
  EXPECT_FLOAT_EQ(temperature, 1.5f);
}

}  // namespace
