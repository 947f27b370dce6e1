#include "camera/ViewRecord.h"

#include <gtest/gtest.h>
#include <thread>

TEST(ViewRecord, PathsLiveInTheProgramFolder) {
  ViewRecord view;
  view.initPaths(QStringLiteral("/opt/yra"));
  EXPECT_EQ(view.m_strProgramFolder, QStringLiteral("/opt/yra"));
  EXPECT_EQ(view.m_strIniPath, QStringLiteral("/opt/yra/YRALumet.ini"));
  EXPECT_EQ(view.m_strRoiPath, QStringLiteral("/opt/yra/YRALumetRoi.ini"));
  EXPECT_EQ(view.m_strEventPath, QStringLiteral("/opt/yra/Event.ini"));
  EXPECT_EQ(view.m_strKestovPath, QStringLiteral("/opt/yra/Kestov.exe"));
  EXPECT_EQ(view.m_strManualPath, QStringLiteral("/opt/yra/Manual.pdf"));
  EXPECT_EQ(view.m_strVazedPath, QStringLiteral("/opt/yra/VAZED.exe"));
  EXPECT_EQ(view.m_strReportPath, QStringLiteral("/opt/yra/Report.xlsx"));
  EXPECT_EQ(view.m_strAlarmWav, QStringLiteral("/opt/yra/Alarm.wav"));
  EXPECT_EQ(view.m_strAlarm2Wav, QStringLiteral("/opt/yra/Alarm2.wav"));
  // A plain prefix of every record path.
  EXPECT_EQ(view.recordRoot(), QStringLiteral("/opt/yra/"));
}

// Reads `read()` on another thread while `write(i)` runs 20000 times here;
// counts the reads that `whole` rejects.
template <typename Read, typename Whole, typename Write>
int tornReads(Read read, Whole whole, Write write) {
  std::atomic<bool> done{false};
  int torn = 0;
  std::thread reader([&] {
    while (!done)
      if (!whole(read())) ++torn;
  });
  for (int i = 0; i < 20000; ++i) write(i);
  done = true;
  reader.join();
  return torn;
}

// A worker reading the record root while the UI thread replaces it sees one
// whole value or the other.
TEST(ViewRecord, RecordRootIsNeverSeenHalfReplaced) {
  ViewRecord view;
  const QString a = QStringLiteral("/data/first/");
  const QString b = QStringLiteral("/mnt/second-disk/records/");
  view.setRecordRoot(a);
  EXPECT_EQ(tornReads([&] { return view.recordRoot(); },
                      [&](const QString& r) { return r == a || r == b; },
                      [&](int i) { view.setRecordRoot(i % 2 ? a : b); }),
            0);
}

// The panel's tick replaces all three names while workers copy them: a reader
// always gets the names of one second.
TEST(ViewRecord, ClockNamesAreCopiedTogether) {
  ViewRecord view;
  const DateTimeNames a{QStringLiteral("20261217"), QStringLiteral("235959"),
                        QStringLiteral("2026년12월17일")};
  const DateTimeNames b{QStringLiteral("20261218"), QStringLiteral("000000"),
                        QStringLiteral("2026년12월18일")};
  const auto same = [](const DateTimeNames& x, const DateTimeNames& y) {
    return x.date == y.date && x.time == y.time && x.longDate == y.longDate;
  };
  view.setDateTimeNames(a);
  EXPECT_EQ(tornReads([&] { return view.dateTimeNames(); },
                      [&](const DateTimeNames& n) { return same(n, a) || same(n, b); },
                      [&](int i) { view.setDateTimeNames(i % 2 ? a : b); }),
            0);
}
