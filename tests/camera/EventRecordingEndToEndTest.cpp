// A camera in alarm over loopback: the unit's worker records the event with
// the real recorder, and an independent reader, ffprobe and the event ring
// agree on what was written.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include "TestSupport.h"
#include "UnitFixtures.h"
#include "camera/CameraRecorder.h"
#include "platform/IniFile.h"

using namespace unittest;

namespace {

// The real recorder, counting the event passes it is given.
class CountedRecorder : public CameraRecorder {
 public:
  // Counts before passing the call on, so the pass that only writes the header is included.
  void RecordEvent(CDlgLive& unit, int level) override {
    ++eventPasses;
    CameraRecorder::RecordEvent(unit, level);
  }
  // A plain int raised on the unit's worker; the test reads it only while holding the unit's
  // m_lock.
  int eventPasses = 0;
};

// Stands in for the periodic tick by calling OnUnitTick before each check. No lock is held during
// the tick; predicates that need m_lock take it themselves.
bool tickUntil(CDlgLive& unit, const std::function<bool()>& pred) {
  return testsupport::waitUntil([&] {
    unit.OnUnitTick();
    return pred();
  });
}

// Gives an empty string when the program does not start, runs beyond 30 seconds or exits with an
// error, so the caller's checks on the output fail.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(EventRecordingEndToEnd, HotRegionOfADualCameraRecordsAnEventSegment) {
  testsupport::ProgramHome home;
  ViewScope scope;
  StandIns standIns;
  ASSERT_TRUE(standIns.make({SimCameraType::T160x120}, 30, 1));  // dual
  ViewRecord& view = scope.view;
  view.initPaths(home.path());
  // Fixed names make the results predictable: the date names the day's folder and the time names
  // the segment's files.
  view.setDateTimeNames({QStringLiteral("20231213"), QStringLiteral("140509"),
                         QStringLiteral("2023년12월13일")});
  view.m_nDelay = 0;
  view.m_bERec = 1;
  view.m_bERecIR = 1;
  view.m_bERecCMOS = 1;
  view.m_nERecLevel = 2;
  // Unit index 1 is CAM2 in the record folders but CAM1 in the ROI file.
  const QString eventDir = home.path() + QStringLiteral("/20231213/CAM2/EVENT");
  ASSERT_TRUE(QDir().mkpath(eventDir));  // the record tree makes the day's folders
  home.write(QStringLiteral("YRALumetRoi.ini"),
             "[CAM1]\nENABLE_0=1\nLV1_0=80.0\nLV2_0=120.0\nSX_0=20\nSY_0=20\nEX_0=50\nEY_0=50\n");
  SimScene& scene = standIns.camera(0).scene();
  scene.setHotSpot(false);
  // Two known temperatures: 25 lies below both limits of the ROI, 300 above both 80 and 120. The
  // hot square covers pixels 20 to 49 in each direction, matching the ROI.
  scene.setBackground(25.0f);
  scene.setRegion(QRect(20, 20, 30, 30), 300.0f);

  CDlgLive& unit = scope.unit(1);
  aimAt(unit, view, standIns, 0, 160);
  unit.m_bDual = 1;
  unit.Relink();
  auto recorder = std::make_unique<CountedRecorder>();
  // Taken before the move, since the unit owns the recorder afterwards; it stays valid while the
  // unit keeps that recorder.
  CountedRecorder& counted = *recorder;
  unit.m_pRecorder = std::move(recorder);

  // The visible picture must be there when the segment starts.
  ASSERT_TRUE(tickUntil(unit, [&] {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    return !unit.m_matVisible.empty();
  }));
  // The region has been hot from the start, so switching inspection on only now keeps the event
  // from beginning too early.
  view.m_bInspection = 1;
  ASSERT_TRUE(tickUntil(unit, [&] {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    return counted.eventPasses >= 12;
  }));
  // 30 is below the lower limit of 80, which ends the alarm.
  scene.setRegion(QRect(20, 20, 30, 30), 30.0f);
  ASSERT_TRUE(tickUntil(unit, [&] { return unit.m_bAlarmActive.load() == 0; }));
  int passes;
  {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    // Copied once the alarm is over, so the number covers the whole segment.
    passes = counted.eventPasses;
    EXPECT_EQ(unit.m_bEventRec, 0);  // the alarm's end closed the segment
  }
  EXPECT_EQ(unit.m_bEventLogPending.load(), 0);  // the tick wrote the ring entry
  unit.StopLink();

  const QStringList files = QDir(eventDir).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(files, QStringList({"140509.avi", "140509.bin", "140509.ini"}));
  // For example, 13 passes leave 12 frames, and both the .bin and the .avi must hold that many.
  const int frames = passes - 1;  // the first pass writes the header only

  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  ASSERT_FALSE(python.isEmpty());
  const QStringList lines = run(python, {QStringLiteral(YRALUMET_SOURCE_DIR "/tests/camera/read_bin.py"),
                                         eventDir + QStringLiteral("/140509.bin")})
                                .split('\n', Qt::SkipEmptyParts);
  // The reader prints one header line, then one line of temperatures per frame.
  ASSERT_EQ(lines.size(), frames + 1);
  EXPECT_EQ(lines[0], QStringLiteral("160 120 13 %1").arg(frames));
  // Even the last frame must still show the region at 300, so the cooled picture that ends the
  // alarm is not part of the segment.
  const QStringList last = lines.back().split(' ');
  ASSERT_EQ(last.size(), 160 * 120);
  EXPECT_NEAR(last[0].toDouble(), 25.0, 0.5);               // background
  EXPECT_NEAR(last[30 * 160 + 30].toDouble(), 300.0, 0.5);  // the region in alarm

  const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
  ASSERT_FALSE(ffprobe.isEmpty());
  // With -count_frames ffprobe decodes the stream and counts what it gets, so nb_read_frames does
  // not rest on the number in the file's header.
  const QString probe =
      run(ffprobe, {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                    "stream=codec_tag_string,r_frame_rate,nb_read_frames", "-of",
                    "default=noprint_wrappers=1", eventDir + QStringLiteral("/140509.avi")});
  EXPECT_TRUE(probe.contains(QStringLiteral("codec_tag_string=XVID"))) << probe.toStdString();
  EXPECT_TRUE(probe.contains(QStringLiteral("r_frame_rate=9/1"))) << probe.toStdString();
  EXPECT_TRUE(probe.contains(QStringLiteral("nb_read_frames=%1").arg(frames))) << probe.toStdString();

  const IniFile info(eventDir + QStringLiteral("/140509.ini"));
  EXPECT_FALSE(info.sections().isEmpty());
  // Only ENABLE_0 is set in the ROI file, hence one region.
  EXPECT_EQ(info.value(u"CAM", u"ROICNT"), "1");

  const IniFile ring(view.m_strEventPath);
  // One alarm makes one ring entry, however many frames it recorded.
  EXPECT_EQ(ring.sections(), QStringList({"EVENT0"}));
  EXPECT_EQ(ring.value(u"EVENT0", u"TIME"), "140509");
  EXPECT_EQ(ring.value(u"EVENT0", u"DATE"), "20231213");
  // The saved position has moved from 0 to 1, where the next event goes.
  EXPECT_EQ(IniFile(view.m_strIniPath).value(u"SET", u"EVENTCNT"), "1");
}
