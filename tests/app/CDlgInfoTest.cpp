/*
 * Runs the information panel against a fake main view, a clock the test sets and scripted disk
 * figures, calling the tick, disk watch and page shift handlers directly so that no test waits for
 * real time. The panel reads its settings from the host and acts back on it, and the fake records
 * those calls for comparison. Folder and disk work is done by a worker, so a test must settle
 * before it looks at files, captions or messages that depend on it. The cases follow the clock and
 * day change, then low disk space, then paging.
 */
#include "app/CDlgInfo.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <atomic>
#include <deque>
#include <thread>

#include "TestSupport.h"
#include "app/InfoPanelField.h"
#include "app/InfoPanelHost.h"
#include "platform/MessageService.h"

using testsupport::waitUntil;

namespace {

// The main view as the panel sees it. The grid keeps only the page start and
// clamps as the camera grid does, so the page shift can be followed.
class FakeHost : public InfoPanelHost {
 public:
  QString recordRoot() const override { return root; }
  int pageStep() const override { return step; }
  bool autoPageShift() const override { return shiftAuto; }
  int pageShiftSeconds() const override { return shiftSeconds; }
  bool autoErase() const override { return erase; }
  float eraseBelowPercent() const override { return erasePercent; }
  bool nuvat() const override { return nuvatKey; }
  int workAreaRight() const override { return 1920; }
  int connectedCameraCount() const override { return connected; }

  void pageMainGridBack(int n) override {
    calls.push_back("back " + std::to_string(n));
    pageStart = std::max(0, pageStart - n);
  }
  bool pageMainGridForward(int n) override {
    calls.push_back("forward " + std::to_string(n));
    pageStart += n;
    // Reports true once the page reaches the end, and pulls the start back so that the last page
    // is full. With an end of 12 and 4 cells, a start of 10 would reach 14, so it becomes 8.
    if (pageStart + cellsPerPage >= shiftEnd) {
      pageStart = shiftEnd - cellsPerPage;
      return true;
    }
    return false;
  }
  void pageSubGridForward(int n) override { calls.push_back("sub forward " + std::to_string(n)); }
  void returnGridsToFirstPage() override {
    calls.push_back("first page");
    pageStart = 0;
  }
  void clearTrendPlots() override { ++trendClears; }
  void runPlantOutputs() override { ++plantRuns; }
  // What the recorders were given, and whether that day's folders were there.
  void publishDateTimeNames(const DateTimeNames& names) override {
    // Looked up at the moment of the call, because a check at the end of the test would also find
    // folders that were made too late. One camera's folder serves as the sample for the day.
    const QString cam = QDir(root).filePath(names.date + QStringLiteral("/CAM200/USER"));
    published.push_back({names.date, names.time, QFileInfo(cam).isDir()});
  }
  struct Published {
    QString date, time;
    bool foldersExisted;
  };

  QString root;
  int step = 5;
  bool shiftAuto = false;
  int shiftSeconds = 5;
  bool erase = false;
  float erasePercent = 30.0f;
  bool nuvatKey = false;
  int connected = 0;

  int cellsPerPage = 4;
  int shiftEnd = 200;
  int pageStart = 0;
  std::vector<std::string> calls;
  int trendClears = 0;
  int plantRuns = 0;
  std::vector<Published> published;
};

QDateTime at(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// The scripted volumes hold 100 MiB, so a figure in MiB is also its percentage.
constexpr std::int64_t kMiB = 1 << 20;

class InfoPanelTest : public ::testing::Test {
 protected:
  InfoPanelTest() {
    host.root = tmp.filePath("data");  // no trailing separator on purpose
    // The lambda reads the member on each call, so a test moves time by assigning to now.
    panel.setClock([this] { return now; });
    panel.setDiskSpaceQuery([this](const QString& path) -> std::optional<DiskFigures> {
      queried.push_back(path);
      if (disk.empty()) return std::nullopt;
      const auto f = disk.front();
      // The last figure stays in the queue and answers all further queries; an empty queue acts as
      // a failed query.
      if (disk.size() > 1) disk.pop_front();
      return f;
    });
  }
  QString data(const QString& rel) const { return tmp.filePath("data/" + rel); }
  // Lets the housekeeping worker finish and its results reach this thread.
  void settle() {
    // An idle worker is not enough, since its result may not yet have been taken in on this
    // thread; the ready date shows that it has. A failed ASSERT leaves only this helper: the test
    // is marked as failed but runs on.
    ASSERT_TRUE(waitUntil([this] {
      return panel.housekeepingIdle() && panel.readyDate() == panel.dateTimeNames().date;
    }));
  }
  void settleDiskWatch() {
    // A disk watch prepares no new day, so there is no ready date to wait for.
    ASSERT_TRUE(waitUntil([this] { return panel.housekeepingIdle(); }));
  }
  void writeFile(const QString& rel) const {
    // Opening a file for writing does not create its folders. The file stays empty, as its
    // presence alone is what the tests look at.
    QDir().mkpath(QFileInfo(data(rel)).path());
    QFile f(data(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // free MiB of 100 MiB; nullopt for a failed query
  void freeSequence(std::initializer_list<std::optional<int>> freeMiB) {
    // Drops the figure that the last script left in the queue, which would otherwise be answered
    // first.
    disk.clear();
    for (const auto& f : freeMiB) {
      disk.push_back(f ? std::optional(DiskFigures{*f * kMiB, 100 * kMiB}) : std::nullopt);
    }
  }

  QTemporaryDir tmp;
  FakeHost host;
  // The panel is constructed from the host, so the host has to be declared first.
  CDlgInfo panel{host};
  QDateTime now = at(2023, 12, 13, 14, 5, 9);
  std::deque<std::optional<DiskFigures>> disk;
  std::vector<QString> queried;
};

TEST_F(InfoPanelTest, NamesAndClockComeFromOneReading) {
  host.connected = 7;
  panel.onSecondTick();
  const DateTimeNames n = panel.dateTimeNames();
  EXPECT_EQ(n.date, "20231213");
  EXPECT_EQ(n.time, "140509");
  EXPECT_EQ(n.longDate, QString::fromUtf8("2023년12월13일"));
  // Date, time and caption must all come from the same clock reading. The caption ends in a blank,
  // which is part of the expected text.
  EXPECT_EQ(panel.clockField()->caption(), "2023/12/13   14:05:09 ");
  EXPECT_EQ(panel.linkCountField()->caption(), "7");
  EXPECT_EQ(host.plantRuns, 1);

  now = at(2024, 1, 2, 3, 4, 5);
  panel.onSecondTick();
  EXPECT_EQ(panel.dateTimeNames().time, "030405");
  EXPECT_EQ(panel.clockField()->caption(), "2024/01/02   03:04:05 ");
  // The plant outputs run once per tick, whether or not the day has changed.
  EXPECT_EQ(host.plantRuns, 2);
}

TEST_F(InfoPanelTest, ItemsStartWithTheirFirstTexts) {
  EXPECT_EQ(panel.linkCountField()->caption(), "0");
  EXPECT_EQ(panel.hardField()->caption(), "100%");
  EXPECT_EQ(panel.databaseField()->caption(), "-");
  EXPECT_EQ(panel.plcField()->caption(), "-");
  EXPECT_EQ(panel.inspectionField()->caption(), "");
  panel.setInspection(true);
  panel.setDatabaseLinked(true);
  panel.setPlcLinked(true);
  EXPECT_EQ(panel.inspectionField()->caption(), "INSPECTION");
  EXPECT_EQ(panel.databaseField()->caption(), "LINK");
  EXPECT_EQ(panel.plcField()->caption(), "LINK");
  panel.setInspection(false);
  EXPECT_EQ(panel.inspectionField()->caption(), "");

  panel.OnInitDialog();
  // The left edge is 1920 - 260 = 1660; with a width of 250 the panel ends at 1910, 10 pixels
  // short of the work area's right edge.
  EXPECT_EQ(panel.geometry(), QRect(1920 - 260, 5, 250, 230));
}

TEST_F(InfoPanelTest, NuvatTurnsTheClockRed) {
  panel.onSecondTick();
  EXPECT_NE(panel.clockField()->foreColor(), 0x0000FFu);
  // Colours keep red in the low byte, so 0x0000FF is red. The setting is read on each tick and
  // takes effect without a restart.
  host.nuvatKey = true;
  panel.onSecondTick();
  EXPECT_EQ(panel.clockField()->foreColor(), 0x0000FFu);
}

TEST_F(InfoPanelTest, DayChangeRunsOnTheFirstTickAndOnceAtMidnight) {
  writeFile("20231212/CAM3/EVENT/235900.bin");  // yesterday, with a recording
  QDir().mkpath(data("20231212/CAM4/ALWAYS"));  // yesterday, empty
  now = at(2023, 12, 13, 23, 59, 58);
  // With no earlier date to compare, the first tick counts as a day change: it clears the trends,
  // makes today's folders and removes yesterday's empty ones, while a folder with a recording
  // stays.
  panel.onSecondTick();
  settle();
  EXPECT_EQ(host.trendClears, 1);
  EXPECT_TRUE(QFileInfo(data("20231213/CAM200/USER")).isDir());
  EXPECT_FALSE(QFileInfo::exists(data("20231212/CAM4")));
  EXPECT_TRUE(QFileInfo::exists(data("20231212/CAM3/EVENT/235900.bin")));

  writeFile("20231213/CAM1/ALWAYS/235959.bin");
  now = at(2023, 12, 13, 23, 59, 59);
  panel.onSecondTick();
  EXPECT_EQ(host.trendClears, 1);

  now = at(2023, 12, 14, 0, 0, 0);
  panel.onSecondTick();
  settle();
  EXPECT_EQ(host.trendClears, 2);
  EXPECT_TRUE(QFileInfo(data("20231214/CAM1/EVENT")).isDir());
  // The first tick made folders for many cameras under this day. At midnight those still empty go,
  // and only CAM1 with its recording is left.
  EXPECT_EQ(QDir(data("20231213")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"CAM1"});
  EXPECT_TRUE(QFileInfo::exists(data("20231213/CAM1/ALWAYS/235959.bin")));

  now = at(2023, 12, 14, 0, 0, 1);
  panel.onSecondTick();
  EXPECT_EQ(host.trendClears, 2);
}

// The recorders name their files by the names they are given and never make
// folders: a new day reaches them only once its folders exist. Until then
// they keep the last names, a date and time of one second.
TEST_F(InfoPanelTest, TheDayChangeMakesTheFoldersBeforeTheRecordersGetTheNewDate) {
  now = at(2023, 12, 13, 23, 59, 58);
  panel.onSecondTick();  // start-up: no folders yet, so no names either
  EXPECT_TRUE(host.published.empty());
  settle();
  ASSERT_FALSE(host.published.empty());
  EXPECT_EQ(host.published.back().date, "20231213");

  now = at(2023, 12, 13, 23, 59, 59);
  panel.onSecondTick();
  EXPECT_EQ(host.published.back().time, "235959");

  // Midnight: the panel shows the new day at once, the recorders keep the
  // old names until the worker's result has come back to this thread.
  now = at(2023, 12, 14, 0, 0, 0);
  panel.onSecondTick();
  now = at(2023, 12, 14, 0, 0, 1);
  // Nothing between these two ticks handles posted events, so the worker's result cannot arrive
  // here even if the worker has already finished. The checks below therefore do not depend on its
  // speed.
  panel.onSecondTick();
  EXPECT_EQ(panel.dateTimeNames().date, "20231214");
  EXPECT_EQ(host.published.back().date, "20231213");
  EXPECT_EQ(host.published.back().time, "235959");
  settle();
  EXPECT_EQ(host.published.back().date, "20231214");
  // The names released late are those of the latest tick, not of midnight, so recorders skip
  // 000000 here.
  EXPECT_EQ(host.published.back().time, "000001");

  // Covers every publication, so a single one sent ahead of its folders fails the test.
  for (const FakeHost::Published& p : host.published)
    EXPECT_TRUE(p.foldersExisted) << p.date.toStdString() << " " << p.time.toStdString();
}

TEST_F(InfoPanelTest, AStartOnTheSameDayStillRunsTheDayChange) {
  panel.onSecondTick();
  // Same folders and same day, but a new panel: the day change depends on what the panel itself
  // remembers, not on what is already on the disk.
  FakeHost again;
  again.root = host.root;
  CDlgInfo restarted(again);
  restarted.setClock([this] { return now; });
  restarted.onSecondTick();
  EXPECT_EQ(again.trendClears, 1);
}

TEST_F(InfoPanelTest, WorkersAlwaysSeeADateAndTimeOfTheSameSecond) {
  const QDateTime a = at(2023, 12, 13, 23, 59, 59);
  const QDateTime b = at(2023, 12, 14, 0, 0, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0};
  host.root.clear();  // every tick changes the day here; keep folders out of it
  // Ticks once before the thread starts, so that the worker finds valid names from its first read;
  // this is why 140509 is among the accepted times.
  panel.onSecondTick();
  std::thread worker([&] {
    while (!stop) {
      // Both names are taken in one call. Fetched separately, they could pair 20231213 with
      // 000000, a moment a whole day off.
      const DateTimeNames n = panel.dateTimeNames();
      const bool ok = (n.date == "20231213" && n.time == "235959") ||
                      (n.date == "20231214" && n.time == "000000") ||
                      (n.date == "20231213" && n.time == "140509");
      if (!ok) ++mixed;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    // Even rounds use midnight and odd ones the second before it, so date and time both change on
    // every tick and a torn read would show.
    now = (i % 2) ? a : b;
    panel.onSecondTick();
  }
  // The worker loops until it sees this, so it must be set before the join.
  stop = true;
  worker.join();
  EXPECT_EQ(mixed, 0);
}

TEST_F(InfoPanelTest, DiskWatchShowsFreePercentAndLowCountsAtTheThreshold) {
  struct Case {
    std::optional<int> freeMiB;
    const char* text;
    quint32 colour;
  } cases[] = {{30, "30.0%", 0x0000FF}, {31, "31.0%", 0xFFFFFF}, {std::nullopt, "-", 0xFFFFFF}};
  for (const Case& c : cases) {
    freeSequence({c.freeMiB});
    panel.onDiskWatch();
    settleDiskWatch();
    EXPECT_EQ(panel.hardField()->caption(), c.text);
    EXPECT_EQ(panel.hardField()->foreColor(), c.colour);
  }
  ASSERT_FALSE(queried.empty());
  // The root was given without a closing separator; the panel adds it before asking.
  EXPECT_TRUE(queried.front().endsWith("/data/"));

  disk = {DiskFigures{0, kMiB - 1}};  // a volume under 1 MiB has no percentage
  panel.onDiskWatch();
  settleDiskWatch();
  EXPECT_EQ(panel.hardField()->caption(), "-");
}

class DiskLowTest : public InfoPanelTest {
 protected:
  // Lays out one old day with both kinds of recording and one file of today. Today's must survive
  // each erase, and the old event may go only after a question.
  DiskLowTest() {
    host.erase = true;
    writeFile("20231211/CAM1/ALWAYS/100000.bin");
    writeFile("20231211/CAM1/EVENT/110000.bin");
    writeFile("20231213/CAM1/ALWAYS/140000.bin");  // today
  }
  RecordingMessageService messages;
};

TEST_F(DiskLowTest, WithoutAutomaticDeletionNothingIsDeleted) {
  host.erase = false;
  freeSequence({1});
  panel.onDiskWatch();
  settleDiskWatch();
  // The warning colour does not depend on the deletion setting; only the erase does.
  EXPECT_EQ(panel.hardField()->foreColor(), 0x0000FFu);
  EXPECT_TRUE(QFileInfo::exists(data("20231211/CAM1/ALWAYS/100000.bin")));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DiskLowTest, AFailedQueryErasesNothing) {
  freeSequence({std::nullopt});
  panel.onDiskWatch();
  settleDiskWatch();
  EXPECT_EQ(panel.hardField()->caption(), "-");
  EXPECT_TRUE(QFileInfo::exists(data("20231211/CAM1/ALWAYS/100000.bin")));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DiskLowTest, EnoughSpaceAfterTheFirstEraseAsksNothing) {
  // Two readings are used: 10 is below the limit and starts the erase of the non-event recordings,
  // then 60 is enough, so no question follows.
  freeSequence({10, 60});
  panel.onDiskWatch();
  settleDiskWatch();
  EXPECT_FALSE(QFileInfo::exists(data("20231211/CAM1/ALWAYS")));
  EXPECT_TRUE(QFileInfo::exists(data("20231211/CAM1/EVENT/110000.bin")));
  EXPECT_TRUE(QFileInfo::exists(data("20231213/CAM1/ALWAYS/140000.bin")));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(panel.hardField()->caption(), "60.0%");
  EXPECT_EQ(panel.hardField()->foreColor(), 0x0000FFu);  // set once, before the erase
}

TEST_F(DiskLowTest, CancelKeepsTheEvents) {
  // After the first erase the second reading, 20, is still low, and that leads to the question
  // about the events.
  freeSequence({10, 20});
  messages.answers = {MsgAnswer::Cancel};
  panel.onDiskWatch();
  settleDiskWatch();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            QString::fromUtf8("User, Always파일을 자동으로 삭제했으나 하드용량이 부족합니다. "
                              "Event Data를 지우시겠습니까?"));
  EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OkCancel);
  EXPECT_TRUE(QFileInfo::exists(data("20231211/CAM1/EVENT/110000.bin")));
  EXPECT_EQ(panel.hardField()->caption(), "20.0%");
}

TEST_F(DiskLowTest, OkErasesTheEventsAndSaysWhenStillLow) {
  // One reading per stage: 10 starts the first erase, 20 asks, and 25 after the events are gone
  // brings the closing notice. That notice offers no choice, and nothing more is erased.
  freeSequence({10, 20, 25});
  messages.answers = {MsgAnswer::Ok};
  panel.onDiskWatch();
  settleDiskWatch();
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, QString::fromUtf8("그래도 용량이 부족합니다 확인 바랍니다."));
  EXPECT_EQ(messages.shown[1].buttons, MsgButtons::Ok);
  // With both its kinds of recording gone the day folder is removed as well.
  EXPECT_FALSE(QFileInfo::exists(data("20231211")));
  EXPECT_TRUE(QFileInfo::exists(data("20231213/CAM1/ALWAYS/140000.bin")));
  EXPECT_EQ(panel.hardField()->caption(), "25.0%");
}

TEST_F(DiskLowTest, YesterdayIsSparedDuringTheFirstHour) {
  writeFile("20231212/CAM1/ALWAYS/235930.bin");
  // Until one o'clock yesterday's recordings are kept, while the day before is erased as usual.
  now = at(2023, 12, 13, 0, 30, 0);
  freeSequence({10, 60});
  panel.onDiskWatch();
  settleDiskWatch();
  EXPECT_TRUE(QFileInfo::exists(data("20231212/CAM1/ALWAYS/235930.bin")));
  EXPECT_FALSE(QFileInfo::exists(data("20231211/CAM1/ALWAYS")));

  now = at(2023, 12, 13, 1, 0, 0);
  // Needs a fresh script: the 60 left in the queue would be answered again, and nothing would be
  // erased.
  freeSequence({10, 60});
  panel.onDiskWatch();
  settleDiskWatch();
  EXPECT_FALSE(QFileInfo::exists(data("20231212")));
}

TEST_F(InfoPanelTest, PageShiftTimerNeverRunsAtZeroPeriod) {
  struct Case {
    bool autoShift;
    int seconds;
    bool running;
    int periodMs;
  } cases[] = {
      {true, 5, true, 5000}, {true, 0, true, 1000}, {true, -3, true, 1000}, {false, 5, false, 0}};
  // Periods below one second are raised to one, so 0 and -3 both give 1000 ms. The period is
  // compared only while the timer runs, so the last row's 0 is not tested.
  for (const Case& c : cases) {
    host.shiftAuto = c.autoShift;
    host.shiftSeconds = c.seconds;
    panel.restartPageShift();
    EXPECT_EQ(panel.pageShiftRunning(), c.running) << c.seconds;
    if (c.running) {
      EXPECT_EQ(panel.pageShiftPeriodMs(), c.periodMs) << c.seconds;
    }
  }
}

TEST_F(InfoPanelTest, PageShiftShowsTheLastPageForOnePeriodThenTheFirst) {
  host.shiftEnd = 12;  // 4 cells a page, SHIFT 5: starts 0, 5, 8 (last), then 0 again
  std::vector<int> starts;
  std::vector<int> ends;
  for (int i = 0; i < 4; ++i) {
    // From 0 the first shift gives 5. The next would give 10, is pulled back to 8 and sets the
    // page end. The third call sees that mark, returns to 0 and clears it instead of moving
    // forward, and the fourth starts over.
    panel.onPageShift();
    starts.push_back(host.pageStart);
    ends.push_back(panel.pageEnd());
  }
  EXPECT_EQ(starts, (std::vector<int>{5, 8, 0, 5}));
  EXPECT_EQ(ends, (std::vector<int>{0, 1, 0, 0}));
  // The sub grid follows each forward step, even the one that reaches the last page, while the
  // return to the start is a single call for both grids.
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"forward 5", "sub forward 5", "forward 5", "sub forward 5",
                                      "first page", "forward 5", "sub forward 5"}));
}

TEST_F(InfoPanelTest, PagingButtonsPageTheMainGridAndShowThePress) {
  using B = CDlgInfo::PageButton;
  struct Case {
    B button;
    const char* caption;
    const char* call;
  } cases[] = {{B::StepBack, "＜", "back 1"},
               {B::ShiftBack, "≪", "back 5"},
               {B::StepForward, "＞", "forward 1"},
               {B::ShiftForward, "≫", "forward 5"}};
  for (const Case& c : cases) {
    InfoPanelField* field = panel.pageButtonField(c.button);
    EXPECT_EQ(field->caption(), QString::fromUtf8(c.caption));
    EXPECT_EQ(field->backColor(), 0xF0F0F0u);
    // Starts from an empty list so that the comparison shows exactly one call per press; unlike
    // the timed shift, a button leaves the sub grid alone. The single arrows move by 1, the double
    // ones by the host's page step of 5.
    host.calls.clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &press);
    // Paging happens on the press, not on the release; the dark colour stays until the button is
    // let go.
    EXPECT_EQ(field->backColor(), 0x787878u);
    EXPECT_EQ(host.calls, std::vector<std::string>{c.call});
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &release);
    EXPECT_EQ(field->backColor(), 0xF0F0F0u);
  }
}

}  // namespace
