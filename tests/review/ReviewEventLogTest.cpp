#include "review/ReviewEventLog.h"

#include <gtest/gtest.h>
#include <QFile>

#include "TestSupport.h"
#include "camera/EventRing.h"
#include "camera/ViewRecord.h"
#include "platform/IniFile.h"
#include "review/EventListText.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A view with its program folder in a temporary home and installed as the
// ring writer's view, so that entries are written by the camera side's writer.
class ReviewEventLogTest : public ::testing::Test {
 protected:
  ReviewEventLogTest() : previous_(g_pViewRecord) {
    view.initPaths(home.path());
    g_pViewRecord = &view;
  }
  ~ReviewEventLogTest() override { g_pViewRecord = previous_; }

  // Entry n: camera n % 7, time 1000nn, ROI n % 20, temperature n + 0.7.
  void logEntries(int count) {
    for (int n = 0; n < count; ++n) {
      const QString time = QStringLiteral("10%1").arg(n, 4, 10, QLatin1Char('0'));
      WriteEventLog(n % 7, QStringLiteral("가열로 %1").arg(n % 7 + 1), QStringLiteral("20261217"),
                    time, home.path() + QStringLiteral("/rec/20261217/CAM1/EVENT/") + time, n % 20,
                    float(n) + 0.7f);
    }
  }
  QString ringValue(int index, const char16_t* key) const {
    return IniFile(view.m_strEventPath).value(QStringLiteral("EVENT%1").arg(index), key);
  }

  testsupport::ProgramHome home;
  ViewRecord view;
  ReviewEventLog log{view};

 private:
  ViewRecord* previous_;
};

TEST_F(ReviewEventLogTest, ListsTheEntriesTheCamerasWroteBelowTheRingPosition) {
  logEntries(3);
  log.ReadEventLog();
  ASSERT_EQ(log.listedCount(), 3);
  EXPECT_EQ(log.labels(),
            QStringList({"20261217_100000_Cam1", "20261217_100001_Cam2", "20261217_100002_Cam3"}));
  const EventRecord& e = log.entry(2);
  EXPECT_EQ(e.CAM, 2);
  EXPECT_EQ(e.NAME, "가열로 3");
  EXPECT_EQ(e.DATE, "20261217");
  EXPECT_EQ(e.TIME, "100002");
  EXPECT_EQ(e.ROI, 2);
  EXPECT_FLOAT_EQ(e.TEMP, 2.7f);  // decimals kept, not cut to an integer
  EXPECT_EQ(log.recordingPath(2), e.PATH + ".bin");
  EXPECT_EQ(log.recordingPath(3), QString());
  EXPECT_EQ(log.recordingPath(-1), QString());
}

// Sections at or beyond the position are old entries of an earlier round of
// the ring (or nothing): never listed.
TEST_F(ReviewEventLogTest, OnlyEntriesBelowThePositionAreListed) {
  logEntries(5);
  struct Case {
    int position;
    int listed;
  };
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{-3, 0}, Case{5, 5}}) {
    view.m_nEventCnt = c.position;
    log.ReadEventLog();
    EXPECT_EQ(log.listedCount(), c.listed) << c.position;
    EXPECT_EQ(log.labels().size(), c.listed) << c.position;
    // Slots after the listed ones are fresh records.
    EXPECT_EQ(log.entry(c.listed).NAME, "UNKNOWN");
    EXPECT_EQ(log.entry(c.listed).CAM, 0);
  }
}

TEST_F(ReviewEventLogTest, MissingKeysGiveNoCameraAndKeepFreshFields) {
  // No Event.ini at all, count 2.
  view.m_nEventCnt = 2;
  log.ReadEventLog();
  EXPECT_EQ(log.labels(), QStringList({"__Cam0", "__Cam0"}));
  EXPECT_EQ(log.entry(0).CAM, -1);
  EXPECT_EQ(log.entry(0).NAME, "UNKNOWN");

  // Empty values count as missing.
  QFile f(view.m_strEventPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[EVENT0]\nCAM=\nNAME=\nDATE=20261201\nTIME=080000\nTEMP=\n[EVENT1]\nCAM=3\nROI=4\n");
  f.close();
  log.ReadEventLog();
  EXPECT_EQ(log.labels(), QStringList({"20261201_080000_Cam0", "__Cam4"}));
  EXPECT_EQ(log.entry(0).NAME, "UNKNOWN");
  EXPECT_EQ(log.entry(0).TEMP, 0.0f);
  EXPECT_EQ(log.entry(1).ROI, 4);
}

TEST_F(ReviewEventLogTest, DeleteShiftsTheLaterEntriesAndSavesTheLowerPosition) {
  logEntries(3);
  // A recording on disk for the deleted entry: deleting the entry keeps it.
  log.ReadEventLog();
  const QString bin = home.path() + "/deleted.bin";
  {
    QFile f(bin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  {
    IniFile ring(view.m_strEventPath);
    ring.setValue(u"EVENT99", u"CAM", "9");
    ring.save();
  }
  ASSERT_TRUE(log.DeleteEvent(1));

  EXPECT_EQ(view.m_nEventCnt, 2);
  EXPECT_EQ(profileString(view.m_strIniPath, u"SET", u"EVENTCNT"), "2");
  EXPECT_EQ(log.labels(), QStringList({"20261217_100000_Cam1", "20261217_100002_Cam3"}));
  EXPECT_EQ(ringValue(1, u"TIME"), "100002");
  EXPECT_EQ(ringValue(1, u"TEMP"), "2.7");
  EXPECT_EQ(ringValue(1, u"CAM"), "2");
  // The slots after the listed ones are written as fresh records...
  for (int i : {2, 50, 98}) {
    EXPECT_EQ(ringValue(i, u"CAM"), "0") << i;
    EXPECT_EQ(ringValue(i, u"NAME"), "UNKNOWN") << i;
    EXPECT_EQ(ringValue(i, u"PATH"), "") << i;
    EXPECT_EQ(ringValue(i, u"TEMP"), "0.0") << i;
  }
  // ...and the last section is left alone.
  EXPECT_EQ(ringValue(99, u"CAM"), "9");
  EXPECT_TRUE(QFile::exists(bin));

  // The next event a camera logs lands right after the remaining entries.
  logEntries(1);
  EXPECT_EQ(ringValue(2, u"TIME"), "100000");
  EXPECT_EQ(profileString(view.m_strIniPath, u"SET", u"EVENTCNT"), "3");
}

TEST_F(ReviewEventLogTest, DeletingTheOnlyEntrySavesZero) {
  logEntries(1);
  log.ReadEventLog();
  ASSERT_TRUE(log.DeleteEvent(0));
  EXPECT_EQ(view.m_nEventCnt, 0);
  EXPECT_EQ(profileString(view.m_strIniPath, u"SET", u"EVENTCNT"), "0");
  EXPECT_TRUE(log.labels().isEmpty());
  EXPECT_EQ(ringValue(0, u"NAME"), "UNKNOWN");
  EXPECT_EQ(ringValue(98, u"ROI"), "0");
}

TEST_F(ReviewEventLogTest, DeletingTheLastOfAFullRingRewritesNoSection) {
  logEntries(100);
  view.m_nEventCnt = 100;  // as a restart with "EVENTCNT" 100 would load it
  log.ReadEventLog();
  ASSERT_EQ(log.listedCount(), 100);
  const QByteArray before = readAll(view.m_strEventPath);
  ASSERT_TRUE(log.DeleteEvent(99));
  EXPECT_EQ(view.m_nEventCnt, 99);
  EXPECT_EQ(profileString(view.m_strIniPath, u"SET", u"EVENTCNT"), "99");
  EXPECT_EQ(readAll(view.m_strEventPath), before);
  EXPECT_EQ(log.labels().size(), 99);
}

// The ring moves on while the table is open: a delete finds the chosen entry
// where it now is, and deletes nothing once the ring has moved over it.
TEST_F(ReviewEventLogTest, DeleteReadsTheRingAgainFirst) {
  logEntries(99);
  log.ReadEventLog();
  logEntries(2);  // sections 99 and 0: the position wraps to 1
  ASSERT_EQ(view.m_nEventCnt, 1);
  EXPECT_TRUE(log.DeleteEvent(5));  // its section is no longer listed
  EXPECT_EQ(view.m_nEventCnt, 1);
  EXPECT_EQ(log.labels(), QStringList({"20261217_100001_Cam2"}));

  ASSERT_TRUE(log.DeleteEvent(0));
  EXPECT_EQ(view.m_nEventCnt, 0);
  EXPECT_EQ(ringValue(0, u"NAME"), "UNKNOWN");
}

TEST_F(ReviewEventLogTest, RowsThatAreNotListedDeleteNothing) {
  logEntries(2);
  log.ReadEventLog();
  const QByteArray ring = readAll(view.m_strEventPath);
  const QByteArray settings = readAll(view.m_strIniPath);
  for (int row : {-1, 2, 150}) EXPECT_FALSE(log.DeleteEvent(row)) << row;
  EXPECT_EQ(view.m_nEventCnt, 2);
  EXPECT_EQ(readAll(view.m_strEventPath), ring);
  EXPECT_EQ(readAll(view.m_strIniPath), settings);
}

// A ring file that cannot be read whole: the review says which file (the
// list may lack entries), and a delete changes neither the ring nor the
// position nor the list, and says that nothing was saved. Row 99 of a full
// ring is the delete that rewrites no section, so it would only have lowered
// the position.
TEST_F(ReviewEventLogTest, AnUnreadableRingIsReportedAndNeverRewrittenByADelete) {
  logEntries(100);
  view.m_nEventCnt = 100;  // as a restart with "EVENTCNT" 100 would load it
  QByteArray damaged = readAll(view.m_strEventPath);
  damaged.replace("NAME=가열로 2", "NAME=\xFF");
  {
    QFile f(view.m_strEventPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
  }
  const QByteArray settings = readAll(view.m_strIniPath);
  log.ReadEventLog();
  EXPECT_EQ(log.faultPath(), view.m_strEventPath);
  const QStringList listed = log.labels();
  ASSERT_EQ(listed.size(), 100);

  for (int row : {0, 99}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(log.DeleteEvent(row));
    EXPECT_EQ(readAll(view.m_strEventPath), damaged);
    EXPECT_EQ(readAll(view.m_strIniPath), settings);
    EXPECT_EQ(view.m_nEventCnt, 100);
    EXPECT_EQ(log.labels(), listed);
    EXPECT_EQ(log.faultPath(), view.m_strEventPath);
    EXPECT_TRUE(log.faultWasSave());
  }

  // Mended: read and deleted as ever.
  damaged.replace("NAME=\xFF", "NAME=가열로 2");
  {
    QFile f(view.m_strEventPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
  }
  log.ReadEventLog();
  EXPECT_TRUE(log.faultPath().isEmpty());
  EXPECT_TRUE(log.DeleteEvent(99));
  EXPECT_TRUE(log.faultPath().isEmpty());
  EXPECT_EQ(view.m_nEventCnt, 99);
}

// Events the cameras log after the read are not listed, so the export has
// exactly one line for each listed entry and none for the table's fresh
// records beyond them.
TEST_F(ReviewEventLogTest, EntriesLoggedAfterTheReadAreNeitherListedNorExported) {
  logEntries(2);
  log.ReadEventLog();
  const QByteArray exported = eventListText(log);
  ASSERT_EQ(exported.count('\n'), 2);
  logEntries(3);
  ASSERT_EQ(view.m_nEventCnt, 5);
  EXPECT_EQ(log.listedCount(), 2);
  EXPECT_EQ(log.labels().size(), 2);
  EXPECT_EQ(log.recordingPath(2), QString());
  EXPECT_EQ(eventListText(log), exported);
  log.ReadEventLog();
  EXPECT_EQ(eventListText(log).count('\n'), 5);
}

}  // namespace

// The ring is a hand-editable file: the largest camera and ROI numbers are
// shown one past themselves, as every other number is.
TEST_F(ReviewEventLogTest, LargestNumbersInTheRingAreShownOneBased) {
  view.m_nEventCnt = 1;
  QFile f(view.m_strEventPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[EVENT0]\nCAM=2147483647\nROI=2147483647\nDATE=20261201\nTIME=080000\nTEMP=1.0\n");
  f.close();
  log.ReadEventLog();
  EXPECT_EQ(log.labels(), QStringList({"20261201_080000_Cam2147483648"}));
  EXPECT_TRUE(eventListText(log).startsWith("20261201 080000 CAM:2147483648 ROI:2147483648 "));
}
