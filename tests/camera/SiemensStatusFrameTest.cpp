// The measuring cycles of the input lines and their frame to the Siemens
// controller, byte by byte.
#include "camera/SiemensStatusFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

// Steps the lines one second at a time and notes at which second (1-based)
// each sample was taken and each cycle ended.
struct CycleRun {
  SiemensLineData lines;
  SiemensLineData::Settings settings;
  std::vector<int> sampleSeconds;
  std::vector<std::pair<int, int>> ended;  // second, line
  // Carries on across calls of run(), so seconds noted after a second trigger continue the same
  // count.
  int second = 0;
  bool linked = true;
  float average = 20.0f;
  float maximum = 40.0f;

  void run(int seconds) {
    for (int s = 0; s < seconds; ++s) {
      ++second;
      lines.Tick(
          settings,
          [this](int) -> std::optional<SiemensLineData::Sample> {
            // Noted before the link is looked at, so a sample that yields nothing still shows up
            // as a sampling moment.
            sampleSeconds.push_back(second);
            if (!linked) return std::nullopt;
            return SiemensLineData::Sample{average, maximum};
          },
          [this](int k) { ended.emplace_back(second, k); });
    }
  }
};

}  // namespace

TEST(SiemensStatusFrame, GoldenBytesOfACycleOnLineTwo) {
  SiemensLineData lines;
  lines.lines[2].averageResult = 253;
  lines.lines[2].maximumResult = 412;
  SiemensCameraStates cameras{};
  cameras[0] = {0.0f, 0, 1};
  cameras[2] = {0.0f, 1, 1};
  const QByteArray expected = hex(
      "00 00 00 00 00 FD 00 00 00 00"
      "00 01 00 00 00 01 00 00 00 00"
      "00 00 00 00 00 01 00 00 00 00"
      "00 00 00 00 01 9C 00 00 00 00"
      "00 01 00 02 00 00 00 00 00 01");
  EXPECT_EQ(SiemensStatusFrameBytes(lines, cameras, 2).toHex(' '), expected.toHex(' '));
}

TEST(SiemensStatusFrame, NegativeResultsAndWideFlagsKeepTheirLow16Bits) {
  SiemensLineData lines;
  lines.lines[0].averageResult = -15;
  lines.lines[4].maximumResult = -32768;
  lines.lines[5].averageResult = 999;  // lines 5 to 7 are not in the frame
  SiemensCameraStates cameras{};
  // The flag is wider than a word: 0x10001 loses its upper half and is sent as 0001.
  cameras[4] = {0.0f, 0, 0x10001};
  const QByteArray frame = SiemensStatusFrameBytes(lines, cameras, 4);
  ASSERT_EQ(frame.size(), 50);
  EXPECT_EQ(frame.mid(0, 2), hex("FFF1"));
  EXPECT_EQ(frame.mid(18, 2), hex("0001"));
  EXPECT_EQ(frame.mid(38, 2), hex("8000"));
  EXPECT_EQ(frame.mid(40, 4), hex("00010004"));
  EXPECT_EQ(frame.mid(44, 6), hex("000000000001"));
}

// The first sample falls at delay + interval + 1 and the later ones every interval + 1 seconds.
// Samples at 41, 52 and so on thus mean a default delay of 30 and an interval of 10. Running on to
// second 100 shows that a finished cycle takes no further samples.
TEST(SiemensLineData, DefaultCycleSamplesAtItsSecondsAndEndsWithTheFifth) {
  CycleRun r;
  r.lines.Trigger(3);
  r.run(100);
  EXPECT_EQ(r.sampleSeconds, (std::vector<int>{41, 52, 63, 74, 85}));
  ASSERT_EQ(r.ended.size(), 1u);
  EXPECT_EQ(r.ended[0], std::make_pair(85, 3));
  EXPECT_EQ(r.lines.lines[3].averageResult, 200);
  EXPECT_EQ(r.lines.lines[3].maximumResult, 400);
  EXPECT_EQ(r.lines.lines[3].trigger, 0);
  EXPECT_EQ(r.lines.lines[3].sampleCount, 0);
}

TEST(SiemensLineData, ZeroDelaySamplesAtIntervalPlusOne) {
  CycleRun r;
  // The order is delay, interval, number of samples.
  r.settings = {0, 4, 2};
  r.lines.Trigger(0);
  r.run(12);
  EXPECT_EQ(r.sampleSeconds, (std::vector<int>{5, 10}));
  ASSERT_EQ(r.ended.size(), 1u);
  EXPECT_EQ(r.ended[0].first, 10);
}

TEST(SiemensLineData, ANewTriggerStartsTheCycleOver) {
  CycleRun r;
  r.settings = {2, 1, 3};
  r.lines.Trigger(1);
  r.run(5);  // delay over, first sample at second 4
  EXPECT_EQ(r.sampleSeconds, (std::vector<int>{4}));
  r.lines.Trigger(1);
  // The sample from second 4 no longer counts. If it did, the cycle would be full at second 11;
  // instead three new samples are needed and it ends at 13. The broken-off cycle never reports an
  // end.
  r.run(20);
  // Delay again (seconds 6, 7), then samples every 2 seconds.
  EXPECT_EQ(r.sampleSeconds, (std::vector<int>{4, 9, 11, 13}));
  ASSERT_EQ(r.ended.size(), 1u);
  EXPECT_EQ(r.ended[0].first, 13);
}

TEST(SiemensLineData, ResultsAreTruncatedMeansAndUnlinkedSamplesKeepOldValues) {
  CycleRun r;
  // With no delay and no interval a sample is taken every second, so three seconds make one full
  // cycle.
  r.settings = {0, 0, 3};
  r.average = -1.55f;
  r.maximum = 100.07f;
  r.lines.Trigger(2);
  r.run(3);
  EXPECT_EQ(r.lines.lines[2].averageResult, -15);  // toward zero
  EXPECT_EQ(r.lines.lines[2].maximumResult, 1000);

  // Without a link the slots of the first cycle are averaged again.
  r.linked = false;
  r.lines.Trigger(2);
  r.run(3);
  // The list covers both runs, so two entries mean the unlinked cycle also ran to its end and was
  // reported.
  EXPECT_EQ(r.ended.size(), 2u);
  EXPECT_EQ(r.lines.lines[2].averageResult, -15);
  EXPECT_EQ(r.lines.lines[2].maximumResult, 1000);
  EXPECT_FLOAT_EQ(r.lines.lines[2].maximumSamples[2], 100.07f);
}

// A count of 0 is treated as 1, and a count of 1000 stops at 30 samples. At one sample a second,
// the second in which the cycle ends is also the number of samples taken.
TEST(SiemensLineData, CountsOutsideTheArraysAreHeldToThem) {
  CycleRun zero;
  zero.settings = {0, 0, 0};
  zero.lines.Trigger(0);
  zero.run(1);
  ASSERT_EQ(zero.ended.size(), 1u);  // one sample, no division by zero
  EXPECT_EQ(zero.lines.lines[0].averageResult, 200);

  CycleRun many;
  many.settings = {0, 0, 1000};
  many.lines.Trigger(7);
  many.run(40);
  ASSERT_EQ(many.ended.size(), 1u);
  EXPECT_EQ(many.ended[0].first, 30);
}

TEST(SiemensLineData, ResetCyclesKeepsTheSamples) {
  SiemensLineData lines;
  // The counters and results all start nonzero, so each zero checked below must come from
  // ResetCycles().
  lines.lines[1] = {4, 3, 2, {}, {}, 11, 12};
  lines.lines[1].averageSamples[0] = 5.0f;
  lines.ResetCycles();
  EXPECT_EQ(lines.lines[1].trigger, 0);
  EXPECT_EQ(lines.lines[1].intervalTick, 0);
  EXPECT_EQ(lines.lines[1].sampleCount, 0);
  EXPECT_EQ(lines.lines[1].averageResult, 0);
  EXPECT_EQ(lines.lines[1].maximumResult, 0);
  EXPECT_FLOAT_EQ(lines.lines[1].averageSamples[0], 5.0f);
  lines.Trigger(8);  // out of range: ignored
  lines.Trigger(-1);
  // Looks at every line, because an index moved to the nearest valid line instead of being ignored
  // would start a cycle there.
  for (const auto& l : lines.lines) EXPECT_EQ(l.trigger, 0);
}
