#include "camera/CameraRecorder.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include "RecorderFixtures.h"
#include "SmallDisk.h"
#include "platform/IniFile.h"

namespace {

// What ffprobe reports of the first video stream, key by key; empty without ffprobe.
QMap<QString, QString> probe(const QString& path) {
  QMap<QString, QString> out;
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffprobe.isEmpty()) return out;
  QProcess p;
  p.start(ffprobe, {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                    "stream=codec_tag_string,r_frame_rate,nb_read_frames,width,height", "-of",
                    "default=noprint_wrappers=1", path});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) {
    out.insert("error", QString::fromUtf8(p.readAllStandardError()));
    return out;
  }
  // What it found damaged while it decoded every frame.
  out.insert("complaints", QString::fromUtf8(p.readAllStandardError()).trimmed());
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) out.insert(line.left(eq), line.mid(eq + 1).trimmed());
  }
  return out;
}

bool haveFfprobe() { return !QStandardPaths::findExecutable("ffprobe").isEmpty(); }

// Mean colour (B, G, R) of each frame of an AVI, decoded by OpenCV.
std::vector<cv::Scalar> frameColours(const QString& path) {
  std::vector<cv::Scalar> colours;
  cv::VideoCapture capture(QFile::encodeName(path).toStdString(), cv::CAP_FFMPEG);
  cv::Mat frame;
  while (capture.read(frame)) colours.push_back(cv::mean(frame));
  return colours;
}

bool near(const cv::Scalar& a, const cv::Scalar& b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(a[c] - b[c]) > 12.0) return false;
  return true;
}

class CameraRecorderVideoTest : public RecorderTest {
 protected:
  void SetUp() override {
    RecorderTest::SetUp();
    scope.view.m_bERecCMOS = 1;
  }
};

// XVID at a nominal 9 frames a second, one frame per pass after the first; a
// visible frame of another size is fitted to the file's size, not dropped.
TEST_F(CameraRecorderVideoTest, EventAviIsXvidAtNineFramesASecondWithEveryFrame) {
  TestUnit t(0);
  const cv::Scalar red(0, 0, 255), blue(255, 0, 0);
  t.showVisible({160, 120}, red);
  t.eventPass();  // opens the writer at the visible image's size
  for (int n = 0; n < 5; ++n) {
    if (n == 2)
      t.showVisible({320, 240}, blue);
    else
      t.showVisible({160, 120}, red);
    t.eventPass();
  }
  t.alarmEnds();  // releases the writer, which finishes the file

  const QString avi = scope.kindFolder("20261217", 1, "EVENT") + "101500.avi";
  const std::vector<cv::Scalar> colours = frameColours(avi);
  ASSERT_EQ(colours.size(), 5u);
  EXPECT_TRUE(near(colours[1], red));
  EXPECT_TRUE(near(colours[2], blue));

  if (!haveFfprobe()) GTEST_SKIP() << "ffprobe is not installed";
  const auto info = probe(avi);
  EXPECT_EQ(info.value("codec_tag_string"), "XVID") << info.value("error").toStdString();
  EXPECT_EQ(info.value("r_frame_rate"), "9/1");
  EXPECT_EQ(info.value("nb_read_frames"), "5");
  EXPECT_EQ(info.value("width"), "160");
  EXPECT_EQ(info.value("height"), "120");
}

// A segment begun again within the same second continues the earlier .avi,
// as it continues the .bin: one base name that the ring entry reaches.
TEST_F(CameraRecorderVideoTest, SameSecondRestartContinuesTheEarlierAviLikeItsBin) {
  scope.view.m_bERecIR = 1;
  TestUnit t(0);
  const cv::Scalar green(0, 255, 0), grey(128, 128, 128);
  t.showVisible({160, 120}, green);
  for (int n = 0; n < 4; ++n) t.eventPass();
  t.alarmEnds();
  t.showVisible({200, 150}, grey);  // fitted to the earlier file's size
  for (int n = 0; n < 3; ++n) t.eventPass();
  const QString folder = scope.kindFolder("20261217", 1, "EVENT");
  EXPECT_EQ(t.unit.m_strEventAvi, folder + "101500.avi");
  t.alarmEnds();

  const auto colours = frameColours(folder + "101500.avi");
  ASSERT_EQ(colours.size(), 5u);
  for (size_t i = 0; i < colours.size(); ++i)
    EXPECT_TRUE(near(colours[i], i < 3 ? green : grey)) << "frame " << i;
  EXPECT_EQ(BinFile::read(folder + "101500.bin").frames, 5);
  EXPECT_EQ(scope.filesIn(folder), QStringList({"101500.avi", "101500.bin", "101500.ini"}));
  if (!haveFfprobe()) GTEST_SKIP() << "ffprobe is not installed";
  const auto info = probe(folder + "101500.avi");
  EXPECT_EQ(info.value("nb_read_frames"), "5") << info.value("error").toStdString();
  EXPECT_EQ(info.value("width"), "160");
}

TEST_F(CameraRecorderVideoTest, UserRecordingEndsItsVideoWhenTheCameraStopsBeingDual) {
  TestUnit t(0);
  t.unit.m_bUserRecRequest = 1;
  t.showVisible({160, 120}, {10, 20, 30});
  for (int n = 0; n < 3; ++n) t.userPass();
  t.unit.m_bDual = 0;
  t.userPass();
  EXPECT_FALSE(t.unit.m_pUserWriter);
  t.userPass();
  const QString base = scope.kindFolder("20261217", 1, "USER") + "101500";
  EXPECT_EQ(frameColours(base + ".avi").size(), 2u);
  EXPECT_EQ(BinFile::read(base + ".bin").frames, 4);
}

// A segment that starts before its record root is there (a volume mounted
// late) records from the first pass after the root appears: its folders,
// .bin, .avi and .ini are made then, under the base name of its start, and
// the frames of that pass and the later ones go in.
TEST_F(CameraRecorderVideoTest, AFailedSegmentStartIsRetried) {
  scope.view.m_bARec = 1;
  scope.view.m_bARecIR = 1;
  scope.view.m_bARecCMOS = 1;
  const QString root = scope.home.path() + "/late";
  scope.view.setRecordRoot(root);
  scope.setNames("20261218", "000000");
  TestUnit t(0);
  t.showVisible({160, 120}, {0, 0, 255});
  for (int n = 0; n < 3; ++n) {
    t.fillFrame(n);
    t.alwaysPass();  // the first starts the segment
  }
  const QString folder = root + "/20261218/CAM1/ALWAYS/";
  const QString base = folder + "000000";
  EXPECT_FALSE(QFileInfo::exists(root));

  ASSERT_TRUE(QDir().mkpath(root));
  scope.setNames("20261218", "000003");
  for (int n = 3; n < 7; ++n) {
    t.fillFrame(n);
    t.alwaysPass();
  }
  t.unit.m_pAlwaysWriter.reset();

  EXPECT_EQ(scope.filesIn(folder), QStringList({"000000.avi", "000000.bin", "000000.ini"}));
  const BinFile bin = BinFile::read(base + ".bin");
  ASSERT_EQ(bin.frames, 4);
  EXPECT_TRUE(bin.holdsTestFrame(0, 3));
  EXPECT_TRUE(bin.holdsTestFrame(3, 6));
  EXPECT_EQ(frameColours(base + ".avi").size(), 4u);
  EXPECT_EQ(profileString(base + ".ini", u"CAM", u"NAME"), t.unit.m_strPos);
}

// A disk that is full when an event starts, and again in the middle of it:
// the files are made once there is room, both recordings go on in the same
// segment once there is room again, and the .avi ends at its last whole
// frame all along (ffprobe finds nothing damaged).
TEST_F(CameraRecorderVideoTest, BothRecordingsOutliveAFullDiskWithinTheirSegment) {
  testsupport::SmallDisk disk(3 * 1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.refusal().toStdString();
  scope.view.setRecordRoot(disk.path());
  const QString folder = disk.path() + "/20261217/CAM1/EVENT/";
  ASSERT_TRUE(QDir().mkpath(folder));
  scope.view.m_bERecIR = 1;
  TestUnit t(0);
  t.unit.m_bDual = 1;
  int n = 0;
  auto pass = [&] {
    // A picture of noise: a few kilobytes a frame, as a real scene has.
    t.unit.m_matVisible = cv::Mat(120, 160, CV_8UC3);
    cv::RNG rng(uint64_t(n) + 1);
    rng.fill(t.unit.m_matVisible, cv::RNG::UNIFORM, 0, 256);
    t.fillFrame(n++);
    t.eventPass();
  };

  ASSERT_TRUE(disk.fill());
  pass();  // starts the segment: nothing can be made
  pass();
  EXPECT_EQ(scope.filesIn(folder), QStringList());
  disk.free();
  pass();  // the files are made and take this frame
  pass();
  ASSERT_TRUE(t.unit.m_pEventWriter);
  EXPECT_EQ(t.unit.m_pEventWriter->framesWritten(), 2);
  EXPECT_EQ(BinFile::read(folder + "101500.bin").frames, 2);

  ASSERT_TRUE(disk.fill());
  for (int i = 0; i < 4; ++i) pass();
  EXPECT_EQ(BinFile::read(folder + "101500.bin").frames, 2);
  const int videoFramesWhileFull = t.unit.m_pEventWriter->framesWritten();
  disk.free();
  for (int i = 0; i < 5; ++i) pass();
  EXPECT_EQ(t.unit.m_pEventWriter->framesWritten(), videoFramesWhileFull + 5);
  const int videoFrames = t.unit.m_pEventWriter->framesWritten();
  t.alarmEnds();

  EXPECT_EQ(scope.filesIn(folder), QStringList({"101500.avi", "101500.bin", "101500.ini"}));
  const BinFile bin = BinFile::read(folder + "101500.bin");
  ASSERT_EQ(bin.frames, 7);
  EXPECT_EQ(bin.size, 6 + 7 * 9600);
  EXPECT_TRUE(bin.holdsTestFrame(1, 3));
  EXPECT_TRUE(bin.holdsTestFrame(2, 8));
  EXPECT_TRUE(bin.holdsTestFrame(6, 12));
  if (!haveFfprobe()) GTEST_SKIP() << "ffprobe is not installed";
  const auto info = probe(folder + "101500.avi");
  EXPECT_EQ(info.value("nb_read_frames"), QString::number(videoFrames))
      << info.value("error").toStdString();
  EXPECT_EQ(info.value("complaints"), "");
}

}  // namespace
