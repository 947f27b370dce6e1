// The database tick: the ROI row and the snapshots once per link.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <opencv2/imgcodecs.hpp>

#include "TickFixtures.h"

using namespace ticktest;

// Drives the periodic database work of a linked camera unit and checks the two things it yields: a
// row of nine ROI values caught in outputs.rows, and snapshot files in the temporary home. Tests
// link a unit, put results in place under its lock, fire OnTimer(1) or an alarm tick, then look at
// rows and files. A link leaves m_bDbSnapshotPending at 1 and taking the snapshots clears it, so
// later rows come without pictures until the next link.
class DatabaseTick : public TickFixture {
 protected:
  void SetUp() override {
    TickFixture::SetUp();
    scope.view.m_Db.m_bUse = 1;
    scope.view.m_Db.m_bConnected = 1;
    // Camera index 2: ROI 1 from (10, 10) to (30, 20), ROI 3 a point; ROI 2 off.
    home.write(QStringLiteral("YRALumetRoi.ini"),
               "[CAM2]\nENABLE_0=1\nSX_0=10\nSY_0=10\nEX_0=30\nEY_0=20\n"
               "ENABLE_2=1\nSX_2=50\nSY_2=40\nEX_2=50\nEY_2=40\n");
  }

  // The count is of enabled slots, not the highest one: slots 0 and 2 are on, giving 2.
  CDlgLive& unitWithRois() {
    CDlgLive& unit = linkedUnit(2);
    EXPECT_EQ(unit.m_nRoiCnt, 2);
    return unit;
  }

  // Fills the slots as max, min, average under the lock the frame worker shares. Only ROI 1's
  // maximum varies; slot 1 stays zero like an ROI that is off.
  static void setResults(CDlgLive& unit, float max0) {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    const float values[3][3] = {{max0, 30.0f, 35.5f}, {0.0f, 0.0f, 0.0f}, {61.5f, 61.5f, 61.5f}};
    for (int k = 0; k < 3; ++k) {
      unit.m_fRoiMax[k] = values[k][0];
      unit.m_fRoiMin[k] = values[k][1];
      unit.m_fRoiAvg[k] = values[k][2];
    }
  }

  // File names count cameras from one, so index 2 gives "cam3".
  QString snapshot(const char* suffix) const {
    return home.file(QStringLiteral("cam3") + QString::fromLatin1(suffix));
  }
  void removeSnapshots() const {
    QFile::remove(snapshot("_IR.jpg"));
    QFile::remove(snapshot("_CMOS.jpg"));
  }
};

TEST_F(DatabaseTick, NothingIsStoredWhileRoiOneHasNoResultOrTheDatabaseIsAway) {
  CDlgLive& unit = unitWithRois();
  unit.OnTimer(1);  // every result is -100 after the link
  EXPECT_TRUE(outputs.rows.empty());
  EXPECT_EQ(unit.m_bDbSnapshotPending, 1);
  EXPECT_FALSE(QFile::exists(snapshot("_IR.jpg")));

  setResults(unit, 45.5f);
  const struct {
    const char* name;
    int use, connected, cameraConnected;
  } away[] = {{"not in use", 0, 1, 1}, {"not connected", 1, 0, 1}, {"camera silent", 1, 1, 0}};
  // Each case takes away one condition while the results stay valid, so that condition alone must
  // hold the row back. The pending flag must survive, or the link's snapshots would be lost.
  for (const auto& c : away) {
    SCOPED_TRACE(c.name);
    scope.view.m_Db.m_bUse = c.use;
    scope.view.m_Db.m_bConnected = c.connected;
    unit.m_bConnected = c.cameraConnected;
    unit.LogRoiTemperatures();
    EXPECT_TRUE(outputs.rows.empty());
    EXPECT_EQ(unit.m_bDbSnapshotPending, 1);
  }
  scope.view.m_Db.m_bUse = 1;
  scope.view.m_Db.m_bConnected = 1;
  unit.m_bConnected = 1;
  // With every other condition restored, an ROI count of zero is enough to stop the row.
  unit.m_nRoiCnt = 0;
  unit.LogRoiTemperatures();
  EXPECT_TRUE(outputs.rows.empty());
}

TEST_F(DatabaseTick, RowOfRoisOneToThreeAndSnapshotsOncePerLink) {
  CDlgLive& unit = unitWithRois();
  {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    unit.m_matVisible = cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 128, 255));
  }
  setResults(unit, 45.5f);
  unit.OnTimer(1);
  ASSERT_EQ(outputs.rows.size(), 1u);
  EXPECT_EQ(outputs.rows[0].first, 2);
  // The row is flat, three values per ROI: slot k starts at 3 * k, and the disabled slot 1 still
  // fills places 3 to 5.
  const AlarmOutputs::RoiTemperatures expected{45.5f, 30.0f, 35.5f, 0.0f, 0.0f,
                                               0.0f,  61.5f, 61.5f, 61.5f};
  EXPECT_EQ(outputs.rows[0].second, expected);
  EXPECT_EQ(unit.m_bDbSnapshotPending, 0);

  const cv::Mat ir = cv::imread(snapshot("_IR.jpg").toStdString(), cv::IMREAD_GRAYSCALE);
  ASSERT_EQ(ir.size(), cv::Size(80, 60));
  // Pixels are addressed row first, so (10, 20) is y 10, x 20. The wide thresholds leave room for
  // JPEG loss.
  EXPECT_GT(ir.at<uint8_t>(10, 20), 160);  // top edge of ROI 1
  EXPECT_GT(ir.at<uint8_t>(15, 30), 160);  // its right edge, the end corner included
  EXPECT_GT(ir.at<uint8_t>(40, 50), 160);  // the point ROI
  EXPECT_LT(ir.at<uint8_t>(55, 5), 60);    // the picture itself stays dark
  // ROI 1's number, inside its box right of the left edge; the same place of
  // the unnumbered ROI 2 slot stays dark.
  EXPECT_GT(cv::countNonZero(ir(cv::Rect(13, 12, 10, 7)) > 160), 3);
  // Both rectangles span columns 13 to 22; the first covers rows 12 to 18, clear of the box edges
  // at 10 and 20, so the edges cannot be counted as the digit.
  EXPECT_EQ(cv::countNonZero(ir(cv::Rect(13, 32, 10, 7)) > 160), 0);
  const cv::Mat cmos = cv::imread(snapshot("_CMOS.jpg").toStdString());
  EXPECT_EQ(cmos.size(), cv::Size(64, 48));

  // With the files gone, any that reappear must have been written by the next timer call.
  removeSnapshots();
  unit.OnTimer(1);
  EXPECT_EQ(outputs.rows.size(), 2u);
  EXPECT_FALSE(QFile::exists(snapshot("_IR.jpg")));
  EXPECT_FALSE(QFile::exists(snapshot("_CMOS.jpg")));

  // A new link takes them again (this one has no visible image yet).
  unit.Relink();
  unit.OnCameraEvent(10, 0);
  // Relinking sets the results back to -100, so they have to be filled again after it.
  setResults(unit, 47.0f);
  unit.OnTimer(1);
  EXPECT_EQ(outputs.rows.size(), 3u);
  EXPECT_TRUE(QFile::exists(snapshot("_IR.jpg")));
  EXPECT_FALSE(QFile::exists(snapshot("_CMOS.jpg")));
}

TEST_F(DatabaseTick, APopupWritesTheRowAndTakesTheLinksSnapshotsOnce) {
  CDlgLive& unit = unitWithRois();
  setResults(unit, 99.0f);
  setAlarm(unit, 1);
  tick(unit);
  EXPECT_EQ(outputs.rows.size(), 1u);
  EXPECT_TRUE(QFile::exists(snapshot("_IR.jpg")));
  removeSnapshots();
  tick(unit, 10);  // the popup is up: no more rows from the tick
  unit.OnTimer(1);
  // One row came from the popup and one from this timer call; the ten ticks between added none.
  EXPECT_EQ(outputs.rows.size(), 2u);
  EXPECT_FALSE(QFile::exists(snapshot("_IR.jpg")));
}

TEST_F(DatabaseTick, AValueThatIsNoNumberGoesAsNoResult) {
  CDlgLive& unit = unitWithRois();
  setResults(unit, 45.5f);
  {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    // Average of slot 1 lands at 1 * 3 + 2 = 5, and the minimum of slot 2 below at 2 * 3 + 1 = 7.
    unit.m_fRoiAvg[1] = std::nanf("");
    unit.m_fRoiMin[2] = -INFINITY;
  }
  unit.OnTimer(1);
  ASSERT_EQ(outputs.rows.size(), 1u);
  EXPECT_EQ(outputs.rows[0].second[5], -100.0f);
  EXPECT_EQ(outputs.rows[0].second[7], -100.0f);
  EXPECT_EQ(outputs.rows[0].second[0], 45.5f);
}

TEST_F(DatabaseTick, NoRecordRootNoSnapshotsButTheRowStillGoes) {
  scope.view.setRecordRoot(QString());
  CDlgLive& unit = unitWithRois();
  setResults(unit, 45.5f);
  unit.OnTimer(1);
  EXPECT_EQ(outputs.rows.size(), 1u);
  // A bare name is looked up in the working directory, where a path built without a root would end
  // up.
  EXPECT_FALSE(QFile::exists(QStringLiteral("cam3_IR.jpg")));
}
