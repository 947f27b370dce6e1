/*
 * Checks what the link's worker makes of complete frames: extremes and their positions, mean,
 * 8-bit image, temperatures and keep-alive counters. The fixture feeds one 80x60 frame at a time
 * and waits for it, so results always belong to the frame just sent and state carried between
 * frames can be followed step by step. The lifecycle tests build their own links to cover a second
 * Initialize, the temperature map and the other sensor sizes. Parameters shared with the worker
 * are reached under link.lock() where a test sets or copies them directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "CameraLinkFixtures.h"
#include "TestSupport.h"
#include "camera/CameraLink.h"
#include "camera/Radiometry.h"

using namespace linktest;

namespace {

// A linked 80x60 camera fed frame by frame; each frame is processed by the
// link's own worker before the next one goes in.
class FrameWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    link.Initialize(80, 60);
    // The temperatures expected below, such as 34.81 for a raw 4000, hold for these two factors.
    link.SetEmissivityTransmission(0.98f, 0.98f);
  }

  void frame(const PixelFn& pixel, const FrameHeader& header = {}) {
    // Read before feeding, since the worker may finish before feed returns. A failed ASSERT in
    // this helper leaves only the helper; the calling test runs on.
    const uint64_t before = link.counters().framesProcessed.load();
    feed(link, frameDatagrams(80, pixel, header));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return link.counters().framesProcessed.load() == before + 1; }));
  }

  static void expectPositions(const FrameResults& r, int maxX, int maxY, int minX, int minY) {
    EXPECT_EQ(r.maxX, maxX);
    EXPECT_EQ(r.maxY, maxY);
    EXPECT_EQ(r.minX, minX);
    EXPECT_EQ(r.minY, minY);
  }

  static PixelFn uniform(int v) {
    return [v](int, int) { return v; };
  }

  // Declared before the link, which gets its address, so that it is destroyed after the link.
  RecordingSink sink;
  CameraLink link{&sink};
};

}  // namespace

TEST_F(FrameWorker, UniformFrameSitsMidScale) {
  frame(uniform(5000));
  const FrameResults r = link.copyResults();
  EXPECT_EQ(r.meanRaw, 5000);
  // Limits closer than 100 counts to the mean are pushed out to that distance, which keeps the
  // grey scale from having no span: (5000 - 4900) * 256 / 200 = 128.
  EXPECT_EQ(r.maxRaw, 5100);
  EXPECT_EQ(r.minRaw, 4900);
  expectPositions(r, 0, 0, 0, 0);  // ties keep the first pixel
  const auto image = link.copyImage8();
  EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](uint8_t p) { return p == 128; }));
  // The temperatures are those of the pixels, not of the widened limits.
  RadiometricParams p;
  radiometry::selectCalibration(p, 0);
  const float expected = radiometry::convertRaw(p, 5000, false, radiometry::Use::FrameExtremes);
  EXPECT_EQ(r.maxTemperature, expected);
  EXPECT_EQ(r.minTemperature, expected);
}

TEST_F(FrameWorker, OneHotPixel) {
  frame([](int x, int y) { return x == 17 && y == 33 ? 9000 : 4000; });
  const FrameResults r = link.copyResults();
  EXPECT_EQ(r.maxRaw, 9000);
  expectPositions(r, 17, 33, 0, 0);
  // The integer mean is 4001, so the lower limit becomes 3901, while 9000 is far enough away to
  // stay. The minimum temperature still belongs to the real pixel value, 4000.
  EXPECT_EQ(r.meanRaw, (4000 * 4799 + 9000) / 4800);
  EXPECT_EQ(r.minRaw, r.meanRaw - 100);
  EXPECT_NEAR(r.minTemperature, 34.81, 0.005);
  const auto image = link.copyImage8();
  // The top of the range works out as 256 and must be held at 255 instead of wrapping to 0.
  EXPECT_EQ(image[33 * 80 + 17], 255);
}

// Positions are not reset between frames: the search for the maximum starts at 0 and needs a
// greater value, so an all-zero frame leaves (5, 7) from the frame before.
TEST_F(FrameWorker, PositionsKeepTheirValueWhenNothingBeatsTheStart) {
  frame([](int x, int y) { return x == 5 && y == 7 ? 6000 : 4000; });
  frame(uniform(0));  // no pixel exceeds the starting maximum of 0
  expectPositions(link.copyResults(), 5, 7, 0, 0);
}

TEST_F(FrameWorker, ManualRangeLimits) {
  link.SetManualRange(10.0f, 70.0f, true);
  // The raw limits are ready as soon as the range is set, before a frame arrives.
  EXPECT_EQ(link.manualLowRaw(), 2752);
  EXPECT_EQ(link.manualHighRaw(), 6296);
  frame([](int x, int) { return x == 0 ? 2752 : x == 1 ? 6296 : x == 2 ? 100 : 4600; });
  const auto image = link.copyImage8();
  EXPECT_EQ(image[0], 0);
  EXPECT_EQ(image[1], 255);
  EXPECT_EQ(image[2], 0);
  EXPECT_EQ(image[3], 133);  // (4600 - 2752) * 256 / 3544
  // Off again: automatic limits from the frame.
  link.SetManualRange(10.0f, 70.0f, false);
  frame(uniform(5000));
  // Under the manual limits 5000 would give 162, so 128 proves that the automatic ones are back.
  EXPECT_EQ(link.copyImage8()[0], 128);
}

// Equal limits leave a span of zero to divide by; the image must then be 255 throughout, even for
// columns below the limit.
TEST_F(FrameWorker, EqualManualLimitsGiveFullScale) {
  link.SetManualRange(20.0f, 20.0f, true);
  frame([](int x, int) { return x * 100; });
  const auto image = link.copyImage8();
  EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](uint8_t p) { return p == 255; }));
}

TEST_F(FrameWorker, KeepAliveEverySeventeenthFrame) {
  for (int n = 1; n <= 51; ++n) {
    frame(uniform(4000));
    const int expected = n / 17;
    // 17 frames give a count of 1 with 0 since, and 51 give 3. Both counters must be up to date by
    // the time framesProcessed rises, as nothing else is waited for.
    ASSERT_EQ(link.counters().keepAliveCount, expected) << "frame " << n;
    ASSERT_EQ(link.counters().framesSinceKeepAlive, n % 17) << "frame " << n;
  }
}

TEST_F(FrameWorker, KeepAliveCountWrapsAfter60000) {
  // Set directly, as reaching this state would take over a million frames. The next frame is the
  // seventeenth, and the count goes from 60000 to 0, not to 60001.
  link.counters().keepAliveCount = 60000;
  link.counters().framesSinceKeepAlive = 16;
  frame(uniform(4000));
  EXPECT_EQ(link.counters().keepAliveCount, 0);
  EXPECT_EQ(link.counters().framesSinceKeepAlive, 0);
}

// Starting from 5, the counter stands at 4, 3, 2 and 1 while the first four frames are processed,
// and temperatures stay 0. The fifth start brings it to 0, and that frame gets its temperatures.
TEST_F(FrameWorker, HoldCounterDelaysTemperatures) {
  {
    std::lock_guard<std::mutex> guard(link.lock());
    link.params().holdCounter = 5;
  }
  // Each frame start lowers the counter before its frame is processed.
  for (int n = 1; n <= 4; ++n) {
    frame(uniform(4000));
    const FrameResults r = link.copyResults();
    EXPECT_EQ(r.maxTemperature, 0.0f) << "frame " << n;
    EXPECT_EQ(r.minTemperature, 0.0f) << "frame " << n;
  }
  frame(uniform(4000));
  EXPECT_NEAR(link.copyResults().maxTemperature, 34.81, 0.005);
}

TEST_F(FrameWorker, EveryCompleteFrameRaisesOneEvent) {
  for (int n = 0; n < 3; ++n) frame(uniform(4000 + n));
  // Frames raise event 10 through OnFrameAlive only, never as a reply's event.
  EXPECT_EQ(sink.framesAlive, 3);
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(link.counters().framesCompleted, 3u);
}

TEST(FrameWorkerLifecycle, InitializeTwiceReplacesTheWorker) {
  CameraLink link;
  link.Initialize(80, 60);
  feed(link, frameDatagrams(80, [](int, int) { return 4000; }));
  // The first frame is not waited for, so the old worker may still have it in hand when it is
  // replaced.
  link.Initialize(160, 120);
  EXPECT_EQ(link.width(), 160);
  // Read after the second Initialize, so the wait below covers the 160x120 frame whether or not
  // the first one was ever processed.
  const uint64_t before = link.counters().framesProcessed.load();
  feed(link, frameDatagrams(160, [](int x, int y) { return x == 159 && y == 119 ? 7000 : 3000; }));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return link.counters().framesProcessed.load() > before; }));
  const FrameResults r = link.copyResults();
  EXPECT_EQ(r.maxX, 159);
  EXPECT_EQ(r.maxY, 119);
  link.Stop();
  EXPECT_FALSE(link.initialized());
}

TEST(FrameWorkerLifecycle, TemperatureMapFollowsTheRawMap) {
  CameraLink link;
  link.Initialize(80, 60);
  link.SetEmissivityTransmission(0.98f, 0.98f);
  feed(link, frameDatagrams(80, [](int x, int) { return x < 40 ? 3000 : 4000; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return link.counters().framesProcessed.load() == 1; }));
  // The map is made on request from the processed raw map, so this call must follow the wait.
  // Indexes 0 and 79 are the two ends of the top row, one in each half of the scene.
  link.ComputeTemperatureMap();
  std::lock_guard<std::mutex> guard(link.lock());
  EXPECT_NEAR(link.temperatureMap()[0], 15.44, 0.005);
  EXPECT_NEAR(link.temperatureMap()[79], 34.81, 0.005);
}

TEST(FrameWorkerLifecycle, AManualRangeShowsTheSceneOnEverySensor) {
  // A scene from 10 to 70 degrees across the columns, in each sensor's own
  // counts; the manual range 20 to 60 must spread it over the grey levels,
  // with the coldest columns black and the hottest white.
  struct Case {
    int width, height;
  } cases[] = {{80, 60}, {160, 120}, {384, 288}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    CameraLink link;
    link.Initialize(c.width, c.height);
    link.SetEmissivityTransmission(0.98f, 0.98f);
    const bool wide = c.width == 384;
    std::vector<int> column(static_cast<size_t>(c.width));
    {
      std::lock_guard<std::mutex> guard(link.lock());
      // A copy of the link's parameters, so the search below uses the sensor's own calibration
      // without changing it.
      RadiometricParams p = link.params();
      // The first count that reaches each temperature; the columns between
      // rise evenly from the one to the other.
      auto countOf = [&p, wide](float t) {
        int raw = 0;
        while (radiometry::convertRaw(p, raw, wide, radiometry::Use::TemperatureMap) < t) ++raw;
        return raw;
      };
      // Column 0 gets exactly cold and the last column exactly hot, because x / (width - 1) runs
      // from 0 to 1.
      const int cold = countOf(10.0f), hot = countOf(70.0f);
      for (int x = 0; x < c.width; ++x)
        column[static_cast<size_t>(x)] = cold + (hot - cold) * x / (c.width - 1);
    }
    link.SetManualRange(20.0f, 60.0f, true);
    feed(link, frameDatagrams(c.width, [&column](int x, int) { return column[size_t(x)]; }));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return link.counters().framesProcessed.load() == 1; }));
    const std::vector<uint8_t> image = link.copyImage8();
    ASSERT_EQ(image.size(), static_cast<size_t>(c.width * c.height));
    std::set<uint8_t> levels(image.begin(), image.end());
    // The range covers 40 of the scene's 60 degrees, so about two thirds of the columns fall
    // inside it; asking for half leaves room for columns that share a level.
    EXPECT_GE(levels.size(), static_cast<size_t>(c.width) / 2) << "grey levels";
    EXPECT_EQ(image[0], 0);                                          // 10 degrees
    EXPECT_EQ(image[static_cast<size_t>(c.width - 1)], 255);         // 70 degrees
    const uint8_t middle = image[static_cast<size_t>(c.width / 2)];  // about 40 degrees
    EXPECT_GT(middle, 96);
    EXPECT_LT(middle, 160);
    link.Stop();
  }
}
