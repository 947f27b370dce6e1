#include "camera/CameraRecorder.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "RecorderFixtures.h"
#include "SmallDisk.h"
#include "platform/IniFile.h"

namespace {

class CameraRecorderTest : public RecorderTest {
 protected:
  void SetUp() override {
    RecorderTest::SetUp();
    scope.view.m_bERecIR = 1;
  }
  // Camera index 4: its folders carry CAM5.
  QString eventBase(const char* time, const char* date = "20261217") const {
    return scope.kindFolder(date, 5, "EVENT") + QString::fromLatin1(time);
  }
};

TEST_F(CameraRecorderTest, EventBinIsHeaderThenOneFramePerPassAfterTheFirst) {
  scope.makeDay("20261217", 5);
  TestUnit t(4);
  for (int n = 0; n < 4; ++n) {
    t.fillFrame(n);
    t.eventPass();
  }
  EXPECT_EQ(t.unit.m_strEventBin, eventBase("101500") + ".bin");
  const BinFile bin = BinFile::read(eventBase("101500") + ".bin");
  ASSERT_TRUE(bin.ok);
  // 80 x 60 x 13, little-endian, then three frames: the first pass writes the header only.
  EXPECT_EQ(bin.bytes.left(6), QByteArray::fromHex("50003c000d00"));
  EXPECT_EQ(bin.size, 6 + 3 * 80 * 60 * 2);
  for (int f = 0; f < 3; ++f) EXPECT_TRUE(bin.holdsTestFrame(f, f + 1)) << "frame " << f;
  EXPECT_EQ(t.unit.m_nEventSegCnt, 4);
  EXPECT_EQ(t.unit.m_bEventRec, 1);
}

// The pass that appends the 1080th frame closes the segment; the next active
// pass starts another one with its own base name, ring entry and "ALARM".
TEST_F(CameraRecorderTest, SegmentsHoldAtMost1080FramesAndEachStartIsEnteredInTheRing) {
  TestUnit t(0);
  for (int pass = 1; pass <= 1 + CameraRecorder::kSegmentFrames; ++pass) {
    t.fillFrame(pass % 5);
    t.eventPass();
    t.tick();
  }
  EXPECT_EQ(t.unit.m_bEventRec, 0);
  EXPECT_EQ(t.unit.m_nEventSegCnt, 0);
  const QString folder = scope.kindFolder("20261217", 1, "EVENT");
  const BinFile first = BinFile::read(folder + "101500.bin");
  EXPECT_EQ(first.frames, 1080);
  EXPECT_EQ(first.size, 6 + 1080 * 9600);
  EXPECT_TRUE(first.holdsTestFrame(1079, 1081 % 5));
  EXPECT_EQ(scope.view.m_nEventCnt, 1);

  scope.setNames("20261217", "101612");
  t.fillFrame(0);
  t.eventPass();
  EXPECT_TRUE(t.tick());
  EXPECT_EQ(BinFile::read(folder + "101612.bin").size, 6);

  const IniFile ring(scope.view.m_strEventPath);
  EXPECT_EQ(ring.value(u"EVENT0", u"TIME"), "101500");
  EXPECT_EQ(ring.value(u"EVENT1", u"TIME"), "101612");
  EXPECT_EQ(ring.value(u"EVENT1", u"PATH"), folder + "101612");
  EXPECT_EQ(profileString(scope.view.m_strIniPath, u"SET", u"EVENTCNT"), "2");
  ViewScope::drainUi();
  EXPECT_EQ(scope.outputs.alarms, 2);
}

TEST_F(CameraRecorderTest, RecordingLevelSettingDecidesWhetherWarningsRecord) {
  scope.view.m_bERecCap = 1;
  struct Row {
    int levelSetting;
    int alarmLevel;
    bool records;
  };
  const Row rows[] = {{2, 1, false}, {2, 2, true}, {2, 3, true}, {2, 4, true}, {1, 1, true}};
  int camera = 0;
  int pushes = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << "E_REC_LEVEL " << r.levelSetting << ", level " << r.alarmLevel);
    scope.makeDay("20261217", camera + 1);
    scope.view.m_nERecLevel = r.levelSetting;
    TestUnit t(camera);
    for (int n = 0; n < 3; ++n) t.eventPass(r.alarmLevel);
    const QStringList files = scope.filesIn(scope.kindFolder("20261217", camera + 1, "EVENT"));
    if (r.records) {
      ++pushes;
      EXPECT_EQ(files, QStringList({"101500.bin", "101500.ini", "101500_IR.jpg"}));
      EXPECT_TRUE(t.tick());
    } else {
      // Popup and sound are the tick's; the recorder does nothing at all.
      EXPECT_TRUE(files.isEmpty()) << files.join(' ').toStdString();
      EXPECT_EQ(t.unit.m_bEventRec, 0);
      EXPECT_EQ(t.unit.m_bEventCaptured, 0);
      EXPECT_FALSE(t.tick());
    }
    ViewScope::drainUi();
    EXPECT_EQ(scope.outputs.alarms, pushes);
    ++camera;
  }
}

TEST_F(CameraRecorderTest, EventRecordingOffRecordsNothing) {
  scope.view.m_bERec = 0;
  scope.view.m_bERecCap = 1;
  TestUnit t(0);
  t.eventPass();
  EXPECT_TRUE(scope.filesIn(scope.kindFolder("20261217", 1, "EVENT")).isEmpty());
  EXPECT_EQ(t.unit.m_bEventLogPending, 0);
}

TEST_F(CameraRecorderTest, SegmentFilesFollowTheSettingsAndTheCamera) {
  struct Row {
    int ir, cmos, dual;
    QStringList files;
  };
  const Row rows[] = {
      {1, 1, 1, {"101500.avi", "101500.bin", "101500.ini"}},
      {0, 1, 1, {"101500.avi", "101500.ini"}},  // no .bin without IR
      {1, 1, 0, {"101500.bin", "101500.ini"}},  // a single-sensor camera never gets an .avi
      {1, 0, 1, {"101500.bin", "101500.ini"}},
  };
  int camera = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << camera);
    scope.view.m_bERecIR = r.ir;
    scope.view.m_bERecCMOS = r.cmos;
    TestUnit t(camera);
    t.showVisible({160, 120}, {0, 0, 255});
    t.unit.m_bDual = r.dual;
    for (int n = 0; n < 3; ++n) t.eventPass();
    t.unit.m_pEventWriter.reset();
    EXPECT_EQ(scope.filesIn(scope.kindFolder("20261217", camera + 1, "EVENT")), r.files);
    ++camera;
  }
}

// A segment begun at 23:59:59 stays in that day's folder, and its ring entry
// says so, even when the tick that writes the entry already sees the new day.
TEST_F(CameraRecorderTest, RingEntryNamesTheFolderFixedWhenTheSegmentStarted) {
  scope.makeDay("20261218");
  scope.setNames("20261217", "235959");
  TestUnit t(0);
  t.unit.m_nAlarmRoi = 3;
  t.unit.m_fAlarmTemp = 131.25f;
  t.eventPass();
  scope.setNames("20261218", "000000");
  ASSERT_TRUE(t.tick());
  for (int n = 0; n < 2; ++n) t.eventPass();

  const QString base = scope.kindFolder("20261217", 1, "EVENT") + "235959";
  const IniFile ring(scope.view.m_strEventPath);
  EXPECT_EQ(ring.value(u"EVENT0", u"DATE"), "20261217");
  EXPECT_EQ(ring.value(u"EVENT0", u"TIME"), "235959");
  EXPECT_EQ(ring.value(u"EVENT0", u"PATH"), base);
  EXPECT_EQ(ring.value(u"EVENT0", u"ROI"), "3");
  EXPECT_EQ(ring.value(u"EVENT0", u"TEMP"), "131.2");
  EXPECT_EQ(t.unit.m_strInfoPath, base + ".ini");
  EXPECT_EQ(BinFile::read(base + ".bin").frames, 2);
  EXPECT_TRUE(scope.filesIn(scope.kindFolder("20261218", 1, "EVENT")).isEmpty());
}

// An alarm that ends and starts again within one second gets the same base
// name: the second segment continues the first one's .bin.
TEST_F(CameraRecorderTest, SameSecondRestartContinuesTheEarlierBin) {
  scope.view.m_bERecCap = 1;
  TestUnit t(0);
  for (int n = 0; n < 4; ++n) {
    t.fillFrame(n);
    t.eventPass();
  }
  t.alarmEnds();
  t.unit.m_matThermal.setTo(200);
  for (int n = 4; n < 7; ++n) {
    t.fillFrame(n);
    t.eventPass();
  }
  const QString base = scope.kindFolder("20261217", 1, "EVENT") + "101500";
  const BinFile bin = BinFile::read(base + ".bin");
  ASSERT_EQ(bin.frames, 5);
  EXPECT_EQ(bin.size, 6 + 5 * 9600);
  for (int f = 0; int n : {1, 2, 3, 5, 6}) EXPECT_TRUE(bin.holdsTestFrame(f++, n)) << "frame " << n;
  // The earlier snapshot of that second stays.
  const cv::Mat ir =
      cv::imread(QFile::encodeName(base + "_IR.jpg").toStdString(), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(ir.empty());
  EXPECT_NEAR(cv::mean(ir)[0], 77.0, 2.0);
}

TEST_F(CameraRecorderTest, RestartAfterACrashDropsThePartFrameAndAFileOfAnotherSizeIsLeftAlone) {
  const QString folder = scope.kindFolder("20261217", 1, "EVENT");
  {
    TestUnit t(0);
    for (int n = 0; n < 3; ++n) {
      t.fillFrame(n);
      t.eventPass();
    }
  }
  QFile partial(folder + "101500.bin");
  ASSERT_TRUE(partial.open(QIODevice::Append));
  partial.write(QByteArray(100, '\x7f'));  // half a frame, as a crash leaves it
  partial.close();
  {
    TestUnit t(0);
    t.fillFrame(3);
    t.eventPass();
    t.eventPass();
  }
  const BinFile bin = BinFile::read(folder + "101500.bin");
  EXPECT_EQ(bin.size, 6 + 3 * 9600);
  EXPECT_TRUE(bin.holdsTestFrame(2, 3));

  // Another sensor size under the same name within that second: the earlier
  // file stays as it was and the new segment goes without its .bin.
  TestUnit wide(0, 160, 120);
  wide.eventPass();
  wide.eventPass();
  EXPECT_TRUE(wide.unit.m_strEventBin.isEmpty());
  EXPECT_EQ(BinFile::read(folder + "101500.bin").bytes, bin.bytes);
}

TEST_F(CameraRecorderTest, IndependentReaderAgreesOnHeaderFramesAndValues) {
  TestUnit t(0);
  for (int n = 0; n < 3; ++n) {
    t.fillFrame(n);
    t.unit.m_pTenths[0] = tenthsOf(-123);  // -12.3 is stored as 9123
    t.unit.m_pTenths[1] = tenthsOf(366);
    t.eventPass();
  }
  const QString binPath = scope.kindFolder("20261217", 1, "EVENT") + "101500.bin";
  EXPECT_EQ(BinFile::read(binPath).value(0, 0), 9123);

  const QString python = QStandardPaths::findExecutable("python3");
  if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
  QProcess reader;
  reader.start(python, {QStringLiteral(YRALUMET_SOURCE_DIR "/tests/camera/read_bin.py"), binPath});
  ASSERT_TRUE(reader.waitForFinished(30000));
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  const QStringList lines =
      QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "80 60 13 2");
  for (int f = 0; f < 2; ++f) {
    const QStringList values = lines[f + 1].split(' ');
    ASSERT_EQ(values.size(), 4800);
    EXPECT_EQ(values[0], "-12.3");
    EXPECT_EQ(values[1], "36.6");
    for (int i = 2; i < 4800; ++i) {
      const int signedTenths = ((f + 1) * 37 + i) % 1000 - 300;
      const QString expected = QStringLiteral("%1%2.%3")
                                   .arg(signedTenths < 0 ? "-" : "")
                                   .arg(std::abs(signedTenths) / 10)
                                   .arg(std::abs(signedTenths) % 10);
      ASSERT_EQ(values[i], expected) << "frame " << f << " value " << i;
    }
  }
}

TEST_F(CameraRecorderTest, InfoFileListsTheRoisInForceInOrder) {
  TestUnit t(0);
  auto& rois = t.link->rois();
  rois[0] = RoiSetting{30, 20, 10, 5, 80.5f, 120.0f, 0, 1};
  rois[1] = RoiSetting{40, 40, 40, 40, 60.0f, 95.25f, 2, 1};
  rois[2] = RoiSetting{70, 50, 60, 45, 10.0f, 20.0f, 1, 1};  // beyond the count: not listed
  t.unit.m_nRoiCnt = 2;
  t.unit.m_fDeltaAllow = 7.5f;
  t.unit.m_fDeltaRef[0] = 35.5f;
  t.eventPass();

  QFile ini(scope.kindFolder("20261217", 1, "EVENT") + "101500.ini");
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QString expected = QStringLiteral(
      "[CAM]\nNAME=가열로 1\nROICNT=2\nDT_LIM=7.5\n"
      "ENABLE_0=1\nMODE_0=0\nLV1_0=80.5\nLV2_0=120.0\nDT_0=35.5\nSX_0=10\nSY_0=5\nEX_0=30\nEY_0="
      "20\n"
      "ENABLE_1=1\nMODE_1=2\nLV1_1=60.0\nLV2_1=95.2\nDT_1=200.0\nSX_1=40\nSY_1=40\nEX_1=40\nEY_1="
      "40\n");
  EXPECT_EQ(QString::fromUtf8(ini.readAll()), expected);
}

TEST_F(CameraRecorderTest, ContinuousRecordingEndsItsVideoWhenCmosIsSwitchedOff) {
  scope.view.m_bARec = 1;
  scope.view.m_bARecIR = 1;
  scope.view.m_bARecCMOS = 1;
  TestUnit t(1);
  t.showVisible({160, 120}, {0, 255, 0});
  for (int n = 0; n < 3; ++n) t.alwaysPass();
  EXPECT_TRUE(t.unit.m_pAlwaysWriter);
  scope.view.m_bARecCMOS = 0;
  t.alwaysPass();
  EXPECT_FALSE(t.unit.m_pAlwaysWriter);
  t.alwaysPass();
  const QString base = scope.kindFolder("20261217", 2, "ALWAYS") + "101500";
  EXPECT_EQ(BinFile::read(base + ".bin").frames, 4);
  EXPECT_TRUE(QFileInfo::exists(base + ".avi"));
  EXPECT_EQ(t.unit.m_strInfoPath, base + ".ini");

  scope.view.m_bARec = 0;
  t.alwaysPass();
  EXPECT_EQ(t.unit.m_bAlwaysRec, 0);
  EXPECT_EQ(t.unit.m_nAlwaysSegCnt, 0);
}

TEST_F(CameraRecorderTest, UserRecordingAlwaysWritesItsBinWhileRequested) {
  TestUnit t(2);
  t.unit.m_bUserRecRequest = 1;  // the event and continuous IR settings do not matter
  scope.view.m_bERecIR = 0;
  for (int n = 0; n < 3; ++n) t.userPass();
  const QString base = scope.kindFolder("20261217", 3, "USER") + "101500";
  EXPECT_EQ(BinFile::read(base + ".bin").frames, 2);
  EXPECT_EQ(t.unit.m_bUserRec, 1);
  t.unit.m_bUserRecRequest = 0;
  t.userPass();
  EXPECT_EQ(t.unit.m_bUserRec, 0);
  EXPECT_EQ(t.unit.m_nUserSegCnt, 0);
}

// The day change's one try at the day's folders may have failed: each
// segment makes its own folders and records from its first pass, snapshots
// included.
TEST_F(CameraRecorderTest, ASegmentMakesTheFoldersTheDayChangeDidNot) {
  scope.setNames("20261219", "080000");
  scope.view.m_bERecCap = 1;
  scope.view.m_bARec = 1;
  scope.view.m_bARecIR = 1;
  TestUnit t(0);
  t.unit.m_bUserRecRequest = 1;
  for (int n = 0; n < 3; ++n) {
    t.eventPass();
    t.alwaysPass();
    t.userPass();
  }
  for (const char* kind : {"EVENT", "ALWAYS", "USER"})
    EXPECT_EQ(BinFile::read(scope.kindFolder("20261219", 1, kind) + "080000.bin").frames, 2)
        << kind;
  EXPECT_TRUE(QFileInfo::exists(scope.kindFolder("20261219", 1, "EVENT") + "080000_IR.jpg"));
  scope.drainUi();
  EXPECT_TRUE(scope.outputs.failingFolders.isEmpty());
  EXPECT_EQ(scope.outputs.resumed, 0);
}

// A record root that is not there (a volume not mounted yet) is never made:
// every file is skipped, the worker goes on, and the operator is told once,
// however many passes and recorders meet it. Once the root is there the
// segments make their folders and record, and the operator is told once.
TEST_F(CameraRecorderTest, AMissingRootIsWaitedForAndToldOnceEachWay) {
  const QString root = scope.home.path() + "/unmounted/rec";
  scope.view.setRecordRoot(root);
  scope.setNames("20261219", "080000");
  scope.view.m_bERecCap = 1;
  scope.view.m_bARec = 1;
  scope.view.m_bARecIR = 1;
  TestUnit t(1);
  t.unit.m_bUserRecRequest = 1;
  auto passes = [&](int count) {
    for (int n = 0; n < count; ++n) {
      t.eventPass();
      t.alwaysPass();
      t.userPass();
    }
    scope.drainUi();
  };
  passes(3);
  EXPECT_FALSE(QFileInfo::exists(scope.home.path() + "/unmounted"));
  EXPECT_EQ(scope.outputs.failingFolders, QStringList({root + "/20261219/CAM2/EVENT"}));
  EXPECT_EQ(scope.outputs.resumed, 0);

  ASSERT_TRUE(QDir().mkpath(root));
  scope.view.m_recordingHealth.setResumeHold(std::chrono::milliseconds(0));
  passes(3);
  for (const char* kind : {"EVENT", "ALWAYS", "USER"})
    EXPECT_EQ(BinFile::read(root + "/20261219/CAM2/" + kind + "/080000.bin").frames, 3) << kind;
  EXPECT_EQ(scope.outputs.failingFolders.size(), 1);
  EXPECT_EQ(scope.outputs.resumed, 1);
}

// No inode left at midnight: neither the day change nor the recorders can
// make the new day's folders, while the segment begun before midnight goes
// on in its own day's folder (and so, in time, do the notices: no "written
// again" while one recorder still fails). Once inodes are freed, the next
// pass makes the new day's folders and its recording starts there.
TEST_F(CameraRecorderTest, TheNewDayRecordsOnceInodesAreFreedAfterMidnight) {
  testsupport::SmallDisk disk(16 * 1024 * 1024, 64);
  if (!disk.mounted()) GTEST_SKIP() << disk.refusal().toStdString();
  scope.view.setRecordRoot(disk.path());
  scope.view.m_bARec = 1;
  scope.view.m_bARecIR = 1;
  scope.setNames("20261217", "235959");
  TestUnit t(0);
  t.alwaysPass();
  t.alwaysPass();
  ASSERT_TRUE(disk.fillInodes());

  scope.setNames("20261218", "000000");
  t.unit.m_bUserRecRequest = 1;
  for (int n = 0; n < 3; ++n) {
    t.alwaysPass();
    t.userPass();
  }
  scope.drainUi();
  EXPECT_EQ(BinFile::read(disk.path() + "/20261217/CAM1/ALWAYS/235959.bin").frames, 4);
  EXPECT_FALSE(QFileInfo::exists(disk.path() + "/20261218"));
  EXPECT_EQ(scope.outputs.failingFolders, QStringList({disk.path() + "/20261218/CAM1/USER"}));
  EXPECT_EQ(scope.outputs.resumed, 0);

  disk.freeInodes();
  scope.view.m_recordingHealth.setResumeHold(std::chrono::milliseconds(0));
  scope.setNames("20261218", "000008");
  t.userPass();
  t.userPass();
  scope.drainUi();
  EXPECT_EQ(BinFile::read(disk.path() + "/20261218/CAM1/USER/000000.bin").frames, 2);
  EXPECT_EQ(scope.outputs.failingFolders.size(), 1);
  EXPECT_EQ(scope.outputs.resumed, 1);
}

TEST_F(CameraRecorderTest, WithoutATenthsBufferOnlyTheHeaderIsWritten) {
  TestUnit t(0);
  t.unit.m_pTenths.reset();
  for (int n = 0; n < 3; ++n) t.eventPass();
  EXPECT_EQ(BinFile::read(scope.kindFolder("20261217", 1, "EVENT") + "101500.bin").size, 6);
}

}  // namespace
