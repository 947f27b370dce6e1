/*
 * Replays small recordings written to a test home and checks decoding, ROI figures, chart points,
 * CSV capture, stepping and speed. The tests call OnTimer themselves instead of waiting for the
 * timer, so each call is one tick. A tick decodes the frame at the current position into the
 * shared recording, and only while playing does it also plot, capture and move on. Positions count
 * stored values, so a 4 x 3 frame advances them by 12.
 */
#include "review/ReplayEngine.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

#include "ReviewFiles.h"
#include "TestSupport.h"
#include "platform/MessageService.h"
#include "platform/OleDate.h"
#include "review/ReviewRecording.h"

namespace {

using reviewfiles::Roi;
using reviewfiles::stored;

constexpr double kMsPerDay = 86'400'000.0;

// Frame f of a 4 x 3 recording, in tenths: a ramp from 10.0 plus f degrees,
// with 45.3 + f at (1, 1), 50.0 + f at (3, 2) and -5.2 at (3, 0).
std::vector<int16_t> rampFrame(int f) {
  std::vector<int16_t> v;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) v.push_back(stored(100 + f * 10 + y * 4 + x));
  // Indexes are y * 4 + x, so 5 is (1, 1) and 11 is (3, 2). The -5.2 at index 3 does not change
  // with f, which keeps the frame minimum the same throughout.
  v[5] = stored(453 + f * 10);
  v[11] = stored(500 + f * 10);
  v[3] = stored(-52);
  return v;
}

// One plotPoint signal as received. The channel is the zero-based ROI index, so ROI 3 arrives as
// channel 2.
struct Point {
  int channel;
  double chartTime;
  double value;
};

class ReplayEngineTest : public ::testing::Test {
 protected:
  ReplayEngineTest() {
    // Connected in the constructor body, when the members these lambdas write to have already been
    // constructed.
    QObject::connect(&engine, &ReplayEngine::plotPoint, [this](int c, double x, double y) {
      points.push_back({c, x, y});
    });
    QObject::connect(&engine, &ReplayEngine::playingChanged,
                     [this](bool on) { buttonShowsStop = on; });
    QObject::connect(&engine, &ReplayEngine::drawFrames, [this] { ++draws; });
  }

  // A recording "123456" of `frames` ramp frames, plus `extraValues` of the
  // next one, with ROI 1 a 2 x 2 maximum and ROI 3 the point (3, 2).
  QString writeRecording(int frames, int extraValues = 0,
                         std::vector<Roi> rois = {Roi{0, 0, 0, 2, 2, 0}, Roi{2, 3, 2, 3, 2, 0}}) {
    std::vector<int16_t> values;
    for (int f = 0; f < frames; ++f) {
      const auto v = rampFrame(f);
      values.insert(values.end(), v.begin(), v.end());
    }
    // The extra values make a cut last frame; extraValues may be at most 12, the length of one
    // frame.
    const auto next = rampFrame(frames);
    values.insert(values.end(), next.begin(), next.begin() + extraValues);
    const QString base = home.file("123456");
    EXPECT_TRUE(reviewfiles::writeFile(base + ".bin", reviewfiles::binBytes(4, 3, values)));
    EXPECT_TRUE(reviewfiles::writeIni(base + ".ini", "Kiln", int(rois.size()), 10.0, rois));
    return base + ".bin";
  }
  // The chart step in days: 7.0e-7 days is 60.48 ms, stretched by (period + 20) / period. At 99 ms
  // this gives 60.48 * 119 / 99 = 72.70 ms.
  double stepDays() const { return (engine.periodMs() + 20) * 7.0e-7 / engine.periodMs(); }

  testsupport::ProgramHome home;
  RecordingMessageService messages;  // the missing .avi
  // Declared before the engine, which is constructed with it and leaves its decoded map and ROI
  // results there.
  ReviewRecording rec;
  ReplayEngine engine{rec};
  std::vector<Point> points;
  bool buttonShowsStop = false;
  int draws = 0;
};

TEST(ReplayDecode, StoredTenthsDecodeToDegrees) {
  struct Case {
    int16_t stored;
    float degrees;
  };
  // From 9000 upwards a stored value means 9000 minus itself: 9053 gives -53 tenths, or -5.3, and
  // 9000 gives 0 instead of 900. A value that is already negative is simply divided by ten.
  for (const Case c : {Case{0, 0.0f}, Case{857, 85.7f}, Case{8999, 899.9f}, Case{9053, -5.3f},
                       Case{9000, 0.0f}, Case{10500, -150.0f}, Case{-7, -0.7f}})
    EXPECT_FLOAT_EQ(ReplayEngine::decodeTenths(c.stored), c.degrees) << c.stored;
}

TEST(ReplayChart, StartTimeIsTodayAtTheBaseName) {
  const QDate day(2026, 12, 17);
  EXPECT_DOUBLE_EQ(*ReplayEngine::chartStartTime("/r/20261217/CAM1/EVENT/123456.bin", day),
                   oledate::fromWallClock(day, QTime(12, 34, 56)));
  // Hour 99 here, and minute 61 with second 99 below, make no valid time, so no start time is
  // returned.
  EXPECT_FALSE(ReplayEngine::chartStartTime("/r/996061.bin", day).has_value());
  EXPECT_FALSE(ReplayEngine::chartStartTime("/r/126199.bin", day).has_value());
}

TEST_F(ReplayEngineTest, OpenArmsTheFirstTickAndEachTickDecodesAndReArms) {
  engine.OpenRecording(writeRecording(3));
  EXPECT_TRUE(engine.timerActive());
  // The first tick comes after 33 ms; from then on the timer takes the period of the chosen speed,
  // 99 ms at normal.
  EXPECT_EQ(engine.timerIntervalMs(), 33);
  EXPECT_DOUBLE_EQ(engine.chartTime(),
                   oledate::fromWallClock(QDate::currentDate(), QTime(12, 34, 56)));

  engine.OnTimer();
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(engine.timerIntervalMs(), 99);
  EXPECT_TRUE(engine.timerActive());
  EXPECT_EQ(engine.position(), 0);  // paused: the frame stays
  EXPECT_FLOAT_EQ(engine.frameMin(), -5.2f);
  EXPECT_FLOAT_EQ(engine.frameMax(), 50.0f);
  // The ramp without its three replaced pixels sums to 94.7; adding 45.3, 50.0 and -5.2 gives
  // 184.8, and 184.8 / 12 = 15.4.
  EXPECT_NEAR(engine.frameMean(), 15.4f, 1e-4);

  // End corners are exclusive: (0, 0)-(2, 2) covers 10.0, 10.1, 10.4 and 45.3.
  const ReviewRoi& box = rec.rois[0];
  EXPECT_FLOAT_EQ(box.MAX, 45.3f);
  EXPECT_EQ((std::array{box.MAXX, box.MAXY, box.MINX, box.MINY}), (std::array{1, 1, 0, 0}));
  EXPECT_FLOAT_EQ(box.MIN, 10.0f);
  EXPECT_NEAR(box.AVG, (10.0 + 10.1 + 10.4 + 45.3) / 4, 1e-5);
  // Start and end corners coincide here, which reads as the single pixel (3, 2) and not as an
  // empty area.
  const ReviewRoi& point = rec.rois[2];
  EXPECT_FLOAT_EQ(point.MAX, 50.0f);
  EXPECT_FLOAT_EQ(point.AVG, 50.0f);
  EXPECT_EQ((std::array{point.MAXX, point.MAXY}), (std::array{3, 2}));
  EXPECT_TRUE(points.empty());

  // Nothing loaded: no timer, both messages.
  messages.shown.clear();
  // The messages were cleared just before, so the count covers this open alone. The failed open
  // must also stop the timer left running by the first recording.
  engine.OpenRecording(home.file("gone.bin"));
  EXPECT_FALSE(engine.timerActive());
  EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(ReplayEngineTest, PlayingToTheEndCapturesOneCsvLinePerFrame) {
  engine.OpenRecording(writeRecording(3));
  const double start = engine.chartTime();
  const QString csv = home.file("capture.csv");
  engine.Play(csv);
  EXPECT_TRUE(engine.playing());
  EXPECT_TRUE(buttonShowsStop);
  // Three ticks bring the position to 3 * 12 = 36, the end of the data, yet playing goes on: the
  // end is noticed only by the next tick, which finds nothing to decode and closes the capture.
  for (int tick = 0; tick < 3; ++tick) engine.OnTimer();
  EXPECT_EQ(engine.position(), 36);
  EXPECT_TRUE(engine.playing());
  engine.OnTimer();  // no frame left
  EXPECT_FALSE(engine.playing());
  EXPECT_TRUE(engine.atEnd());
  EXPECT_FALSE(buttonShowsStop);
  EXPECT_FALSE(engine.csvOpen());
  EXPECT_FLOAT_EQ(rec.rois[0].MAX, 47.3f);  // the last frame stays on show
  EXPECT_FLOAT_EQ(engine.frameMax(), 52.0f);

  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Columns exist only for the configured ROIs, here 1 and 3. The time stays at 12_34_56 because
  // three steps of about 73 ms do not reach the next second.
  EXPECT_EQ(f.readAll(), QByteArray("12_34_56,45.3,50.0,\r\n"
                                    "12_34_56,46.3,51.0,\r\n"
                                    "12_34_56,47.3,52.0,\r\n"));

  // Points of ROIs 1 and 3 per played frame, each at the chart time before its step.
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(points[4].channel, 0);
  EXPECT_NEAR(points[4].value, 47.3, 1e-5);
  EXPECT_EQ(points[5].channel, 2);
  // Each frame gives two points, so points[4] belongs to the third frame, two steps after the
  // start.
  EXPECT_DOUBLE_EQ(points[4].chartTime, start + 2 * stepDays());
  EXPECT_NEAR((engine.chartTime() - start) / 3 * kMsPerDay, 72.70, 0.005);

  // Play again: from the first frame, the chart goes on, no capture now.
  const double before = engine.chartTime();
  engine.Play();
  EXPECT_EQ(engine.position(), 0);
  EXPECT_FALSE(engine.atEnd());
  engine.OnTimer();
  EXPECT_FLOAT_EQ(rec.rois[0].MAX, 45.3f);
  EXPECT_EQ(points.back().chartTime, before);
  // The old path is still remembered, but playing without one does not open it again.
  EXPECT_EQ(engine.csvPath(), csv);
  EXPECT_FALSE(engine.csvOpen());
}

TEST_F(ReplayEngineTest, StopClosesTheCaptureAndACaptureThatCannotBeCreatedIsSkipped) {
  engine.OpenRecording(writeRecording(3));
  engine.Play(home.file("capture.csv"));
  engine.OnTimer();
  // Play acts as a toggle: called while playing, it stops and closes the capture.
  engine.Play();  // stop
  EXPECT_FALSE(engine.playing());
  EXPECT_FALSE(engine.csvOpen());
  engine.OnTimer();
  EXPECT_EQ(engine.position(), 12);
  QFile f(home.file("capture.csv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().count('\n'), 1);

  // The folder does not exist, so no capture opens, but playback still resumes from position 12
  // and reaches 24.
  engine.Play(home.file("no/such/folder/capture.csv"));
  EXPECT_TRUE(engine.playing());
  EXPECT_FALSE(engine.csvOpen());
  engine.OnTimer();
  EXPECT_EQ(engine.position(), 24);
}

TEST_F(ReplayEngineTest, StepsStayInsideTheDataAndMoveTheChart) {
  engine.OpenRecording(writeRecording(3));
  engine.OnTimer();
  const double start = engine.chartTime();
  engine.PrevFrame();
  EXPECT_EQ(engine.position(), 0);
  // The chart goes back a step even though the position is already held at 0.
  EXPECT_DOUBLE_EQ(engine.chartTime(), start - stepDays());
  EXPECT_TRUE(points.empty());

  // ">" plots the frame on show, then moves on; past the end it keeps the last frame.
  engine.NextFrame();
  EXPECT_EQ(engine.position(), 12);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].value, 45.3, 1e-5);
  // The position goes from 12 to 24 and is then held there, the start of the last frame, so the
  // next tick still has a frame to decode.
  for (int i = 0; i < 3; ++i) engine.NextFrame();
  EXPECT_EQ(engine.position(), 24);
  engine.OnTimer();
  EXPECT_FLOAT_EQ(rec.rois[0].MAX, 47.3f);
  EXPECT_FALSE(engine.atEnd());
}

// A file cut inside a frame: the part frame is decoded as far as it goes,
// and ">" never leaves the position between two frames.
TEST_F(ReplayEngineTest, AFrameCutShortEndsTheDataAndStepsStayOnFrameStarts) {
  // Two whole frames and six values make 30 values, so the cut frame starts at 24.
  engine.OpenRecording(writeRecording(2, 6));
  engine.OnTimer();
  engine.NextFrame();
  engine.NextFrame();
  EXPECT_EQ(engine.position(), 24);
  engine.NextFrame();
  EXPECT_EQ(engine.position(), 24);
  engine.Play();
  engine.OnTimer();
  EXPECT_FALSE(engine.playing());
  EXPECT_TRUE(engine.atEnd());
  EXPECT_EQ(engine.position(), 24);
  EXPECT_FLOAT_EQ(rec.map[0], 12.0f);   // decoded from the cut frame
  // Stepping moves the position without decoding, so this is still frame 0's 50.0 and not frame
  // 1's 51.0.
  EXPECT_FLOAT_EQ(rec.map[11], 50.0f);  // beyond it: the frame decoded before
  // The figures cover only the six values decoded: 47.3 is the cut frame's (1, 1), while the
  // leftover 50.0 in the map is not counted.
  EXPECT_FLOAT_EQ(engine.frameMax(), 47.3f);
  EXPECT_FLOAT_EQ(engine.frameMin(), -5.2f);
}

TEST_F(ReplayEngineTest, AHeaderOnlyRecordingEndsAtTheFirstTick) {
  engine.OpenRecording(writeRecording(0));
  EXPECT_TRUE(rec.thermalLoaded);
  engine.Play();
  engine.OnTimer();
  EXPECT_TRUE(engine.atEnd());
  EXPECT_FALSE(engine.playing());
  // With no frame at all, the step must hold at 0 and not fall to a position before the data.
  engine.NextFrame();
  EXPECT_EQ(engine.position(), 0);
}

TEST_F(ReplayEngineTest, SpeedSetsTheTimerAndTheChartStep) {
  engine.OpenRecording(writeRecording(3));
  struct Case {
    ReplaySpeed speed;
    int periodMs;
    double stepMs;
  };
  for (const Case c : {Case{ReplaySpeed::Half, 132, 69.64}, Case{ReplaySpeed::Double, 66, 78.81},
                       Case{ReplaySpeed::Quadruple, 33, 97.13}, Case{ReplaySpeed::Normal, 99, 72.70}}) {
    engine.SetSpeed(c.speed);
    EXPECT_TRUE(engine.timerActive());
    EXPECT_EQ(engine.timerIntervalMs(), c.periodMs);
    const double before = engine.chartTime();
    // There are more speeds than frames, so the later steps are held at the last frame; the chart
    // moves on all the same.
    engine.NextFrame();
    EXPECT_NEAR((engine.chartTime() - before) * kMsPerDay, c.stepMs, 0.005) << c.periodMs;
  }
}

TEST_F(ReplayEngineTest, RoiCornersAreHeldToTheFrameAndLowValuesAreNotPlotted) {
  // ROI 1 reaches past the frame; ROI 2 is empty; ROI 3 is a point outside;
  // ROI 4 covers only the -5.2 pixel; ROI 5 starts before the frame.
  engine.OpenRecording(writeRecording(
      1, 0,
      {Roi{0, 2, 1, 99, 99, 0}, Roi{1, 3, 0, 1, 2, 2}, Roi{2, 9, 9, 9, 9, 0},
       Roi{3, 3, 0, 4, 1, 2}, Roi{4, -5, -5, 2, 1, 1}}));
  engine.OnTimer();
  const auto& r = rec.rois;
  // Held to the frame, ROI 1 covers (2, 1) to (3, 2): 10.6, 10.7, 11.0 and 50.0.
  EXPECT_FLOAT_EQ(r[0].MAX, 50.0f);
  EXPECT_EQ((std::array{r[0].MAXX, r[0].MAXY}), (std::array{3, 2}));
  EXPECT_FLOAT_EQ(r[0].MIN, 10.6f);
  // An ROI that covers no pixel keeps the starting values -1000 and 5000, which no reading has
  // replaced.
  EXPECT_FLOAT_EQ(r[1].MAX, -1000.0f);
  EXPECT_FLOAT_EQ(r[1].MIN, 5000.0f);
  EXPECT_FLOAT_EQ(r[2].MAX, -1000.0f);
  EXPECT_FLOAT_EQ(r[3].AVG, -5.2f);
  EXPECT_FLOAT_EQ(r[4].MIN, 10.0f);

  engine.Play(home.file("low.csv"));
  engine.OnTimer();
  // The recording has one frame, so this second tick ends playback and closes the CSV before it is
  // read back.
  engine.OnTimer();
  std::vector<int> channels;
  for (const Point& p : points) channels.push_back(p.channel);
  // ROIs 2 and 3 have no reading above -100; their CSV columns still show MAX.
  EXPECT_EQ(channels, (std::vector{0, 3, 4}));
  QFile f(home.file("low.csv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("12_34_56,50.0,-1000.0,-1000.0,-5.2,10.1,\r\n"));
}

TEST_F(ReplayEngineTest, NegativeTemperaturesBelowThePlotFloorStayInTheCsv) {
  const QString base = home.file("000001");
  ASSERT_TRUE(reviewfiles::writeFile(base + ".bin",
                                     reviewfiles::binBytes(2, 1, {stored(-1500), stored(-1400)})));
  ASSERT_TRUE(reviewfiles::writeIni(base + ".ini", "Cold", 1, 10.0, {Roi{0, 0, 0, 2, 1, 1}}));
  engine.OpenRecording(base + ".bin");
  engine.Play(home.file("cold.csv"));
  engine.OnTimer();
  EXPECT_TRUE(points.empty());
  engine.OnTimer();
  QFile f(home.file("cold.csv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Of -150.0 and -140.0 the column carries the maximum. It is below -100, so it is missing from
  // the chart but not from the capture.
  EXPECT_EQ(f.readAll(), QByteArray("00_00_01,-140.0,\r\n"));
}

}  // namespace
