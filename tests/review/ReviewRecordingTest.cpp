#include "review/ReviewRecording.h"

#include <gtest/gtest.h>

#include <array>

#include "../camera/RecorderFixtures.h"
#include "ReviewFiles.h"
#include "platform/MessageService.h"
#include "review/ReplayEngine.h"

namespace {

using reviewfiles::binBytes;
using reviewfiles::writeFile;

const QString kNoThermal = QStringLiteral("IR 파일이 없습니다.");
const QString kBadThermal = QStringLiteral("IR파일에 문제가 있습니다.");
const QString kNoVisible = QStringLiteral("CMOS 파일이 없습니다.");

QStringList texts(const RecordingMessageService& m) {
  QStringList out;
  for (const auto& s : m.shown) out << s.text;
  return out;
}

// The recorders write the files; the review reads them back.
TEST_F(RecorderTest, ReviewReadsBackWhatTheEventRecorderWrote) {
  scope.view.m_bERecIR = 1;
  scope.view.m_bERecCMOS = 1;
  TestUnit t(2, 80, 60);
  t.showVisible({160, 120}, {0, 255, 0});
  auto& rois = t.link->rois();
  rois[0] = RoiSetting{30, 20, 10, 5, 80.5f, 120.0f, 0, 1};
  rois[1] = RoiSetting{40, 40, 40, 40, 60.0f, 95.25f, 2, 1};
  t.unit.m_nRoiCnt = 2;
  t.unit.m_fDeltaAllow = 7.5f;
  t.unit.m_fDeltaRef[0] = 35.5f;
  for (int n = 0; n < 5; ++n) {
    t.fillFrame(n);
    t.eventPass();
  }
  t.alarmEnds();
  const QString base = scope.kindFolder("20261217", 3, "EVENT") + "101500";

  RecordingMessageService messages;
  ReviewRecording rec;
  // Chosen as the video: the same base name's three files open.
  ASSERT_TRUE(rec.Open(base + ".avi"));
  EXPECT_TRUE(messages.shown.empty()) << texts(messages).join('|').toStdString();
  EXPECT_EQ(rec.binPath, base + ".bin");
  EXPECT_TRUE(rec.thermalLoaded);
  EXPECT_TRUE(rec.visibleLoaded);
  EXPECT_EQ(rec.width, 80);
  EXPECT_EQ(rec.height, 60);
  // The first pass writes the header only.
  ASSERT_EQ(rec.values.size(), size_t(4 * 80 * 60));
  for (int f = 0; f < 4; ++f)
    for (int i = 0; i < 80 * 60; i += 97)
      ASSERT_EQ(rec.values[size_t(f) * 4800 + i], testTenths(f + 1, i)) << f << " " << i;
  EXPECT_EQ(rec.map.size(), size_t(4800));
  EXPECT_EQ(rec.scaled.size(), cv::Size(80, 60));

  EXPECT_EQ(rec.NAME, "가열로 3");
  EXPECT_EQ(rec.ROICNT, 2);
  EXPECT_FLOAT_EQ(rec.DT_LIM, 7.5f);
  const ReviewRoi& r0 = rec.rois[0];
  EXPECT_EQ((std::array{r0.SX, r0.SY, r0.EX, r0.EY, r0.MODE, r0.ENABLE}),
            (std::array{10, 5, 30, 20, 0, 1}));
  EXPECT_FLOAT_EQ(r0.LV1, 80.5f);
  EXPECT_FLOAT_EQ(rec.DT[0], 35.5f);
  EXPECT_FLOAT_EQ(rec.rois[1].LV2, 95.2f);  // stored with one decimal
  EXPECT_FLOAT_EQ(rec.DT[1], 200.0f);
  // Slots the recorder did not write stay reset.
  EXPECT_EQ(rec.rois[2].ENABLE, 0);
  EXPECT_EQ(rec.rois[2].SX, -1);
  EXPECT_FLOAT_EQ(rec.rois[2].LV1, 80.0f);

  EXPECT_EQ(rec.roiRowTexts(0), QStringList({"1", "MAX", "80.5", "120.0", "35.5"}));
  EXPECT_EQ(rec.roiRowTexts(1), QStringList({"2", "AVG", "60.0", "95.2", "-"}));
  EXPECT_EQ(rec.roiRowTexts(2), QStringList({"3"}));
  EXPECT_EQ(rec.deltaAllowanceText(), "7.5");

  // The decoded first frame is the recorded one in degrees.
  ReplayEngine engine(rec);
  engine.ComputeFrameStatistics();
  for (int i = 0; i < 4800; i += 131) {
    const int tenths = (37 + i) % 1000 - 300;
    ASSERT_FLOAT_EQ(rec.map[size_t(i)], float(tenths / 10.0)) << i;
  }

  // Played to its end, a replay starts the video again from its first frame.
  cv::Mat frame;
  int videoFrames = 0;
  while (rec.video.read(frame)) ++videoFrames;
  EXPECT_GT(videoFrames, 0);
  engine.Play();
  while (engine.playing()) engine.ComputeFrameStatistics();
  EXPECT_TRUE(engine.atEnd());
  EXPECT_FALSE(rec.video.read(frame));
  engine.Play();
  EXPECT_EQ(engine.position(), 0);
  EXPECT_TRUE(rec.visibleLoaded);
  ASSERT_TRUE(rec.video.read(frame));
  EXPECT_EQ(frame.size(), cv::Size(160, 120));
}

class ReviewRecordingFiles : public ::testing::Test {
 protected:
  QString path(const char* name) const { return home.file(QString::fromLatin1(name)); }

  testsupport::ProgramHome home;
  RecordingMessageService messages;
  ReviewRecording rec;
};

// Whatever a .bin holds, the reader stays inside it and never asks for more
// memory than the file or a sane frame calls for.
TEST_F(ReviewRecordingFiles, CutAndHostileThermalFilesAreHandledSafely) {
  struct Case {
    const char* what;
    QByteArray bytes;
    bool loaded;
    size_t values;
  };
  const QByteArray frame = binBytes(4, 3, std::vector<int16_t>(12, 250));
  const Case cases[] = {
      {"empty file", QByteArray(), false, 0},
      {"cut inside the header", frame.left(3), false, 0},
      {"header only", frame.left(6), true, 0},
      {"odd byte after values", frame.left(6 + 10) + QByteArray(1, 'x'), true, 5},
      {"frame cut short", frame.left(6 + 20), true, 10},
      {"zero width", binBytes(0, 3, {1, 2}), false, 0},
      {"negative height", binBytes(4, -2, {1, 2}), false, 0},
      {"absurd frame size", binBytes(32767, 32767, {1, 2, 3}), false, 0},
  };
  for (const Case& c : cases) {
    messages.shown.clear();
    ASSERT_TRUE(writeFile(path("cut.bin"), c.bytes));
    rec.Open(path("cut.bin"));
    EXPECT_EQ(rec.thermalLoaded, c.loaded) << c.what;
    EXPECT_EQ(rec.values.size(), c.values) << c.what;
    if (c.loaded) {
      EXPECT_EQ(rec.map.size(), size_t(12)) << c.what;
      EXPECT_EQ(texts(messages), QStringList({kNoVisible})) << c.what;
    } else {
      EXPECT_TRUE(rec.values.empty() && rec.map.empty()) << c.what;
      EXPECT_EQ(texts(messages), QStringList({kBadThermal, kNoVisible})) << c.what;
    }
  }
}

TEST_F(ReviewRecordingFiles, NothingThereShowsBothMessagesAndDropsTheEarlierRecording) {
  ASSERT_TRUE(writeFile(path("101500.bin"), binBytes(2, 2, {1, 2, 3, 4})));
  ASSERT_TRUE(rec.Open(path("101500.bin")));
  messages.shown.clear();
  EXPECT_FALSE(rec.Open(path("missing.bin")));
  EXPECT_EQ(texts(messages), QStringList({kNoThermal, kNoVisible}));
  EXPECT_FALSE(rec.thermalLoaded);
  EXPECT_TRUE(rec.values.empty());
  EXPECT_FALSE(rec.Open("x"));  // shorter than an extension: empty base
  EXPECT_EQ(rec.binPath, ".bin");
}

TEST_F(ReviewRecordingFiles, RoiSlotsAreReadWhateverTheCountSays) {
  using reviewfiles::Roi;
  ASSERT_TRUE(reviewfiles::writeIni(path("a.ini"), "Kiln", 3, 12.5,
                                    {Roi{7, 1, 2, 3, 4, 1, 50.0, 60.0, 200.0}}));
  rec.Open(path("a.bin"));
  EXPECT_EQ(rec.ROICNT, 3);
  EXPECT_EQ(rec.roiRowTexts(7), QStringList({"8", "MIN", "50.0", "60.0", "-"}));
  // No enabled ROI with a reference: no allowance shown.
  EXPECT_EQ(rec.deltaAllowanceText(), "-");

  // A recording without an .ini keeps the name, count and allowance of the
  // one before, but its ROIs start reset.
  rec.Open(path("b.bin"));
  EXPECT_EQ(rec.NAME, "Kiln");
  EXPECT_EQ(rec.ROICNT, 3);
  EXPECT_FLOAT_EQ(rec.DT_LIM, 12.5f);
  EXPECT_EQ(rec.rois[7].ENABLE, 0);
  EXPECT_EQ(rec.roiRowTexts(7), QStringList({"8"}));
}

TEST(ReviewRecordingBase, BaseNameDropsTheLastFourCharacters) {
  EXPECT_EQ(ReviewRecording::basePath("/r/101500.avi"), "/r/101500");
  EXPECT_EQ(ReviewRecording::basePath(".bin"), "");
  EXPECT_EQ(ReviewRecording::basePath("abc"), "");
}

}  // namespace

// Corners a hand-edited .ini gives far outside the recorded frame once killed
// the review's drawing (and 400000000 held each tick for seconds): they are
// held within a pixel of the frame as they are read.
TEST_F(ReviewRecordingFiles, HostileCornersAreHeldToTheRecordedFrame) {
  using reviewfiles::Roi;
  ASSERT_TRUE(writeFile(path("far.bin"), binBytes(8, 6, std::vector<int16_t>(48, 300))));
  ASSERT_TRUE(reviewfiles::writeIni(
      path("far.ini"), "Kiln", 3, 1.0,
      {Roi{0, 1, 1, 4, 2000000000, 0}, Roi{1, -2000000000, 400000000, -5, 400000000, 0},
       Roi{2, 2, 3, 5, 4, 0}}));
  ASSERT_TRUE(rec.Open(path("far.bin")));
  const int expected[][4] = {{1, 1, 4, 6}, {-1, 6, -1, 6}, {2, 3, 5, 4}};  // SX SY EX EY
  for (int k = 0; k < 3; ++k) {
    const ReviewRoi& r = rec.rois[size_t(k)];
    EXPECT_EQ((std::array{r.SX, r.SY, r.EX, r.EY}),
              (std::array{expected[k][0], expected[k][1], expected[k][2], expected[k][3]}))
        << k;
  }
}
