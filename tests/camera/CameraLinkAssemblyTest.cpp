/*
 * Feeds hand-built datagrams to a camera link and checks how they become thermal frames and
 * visible images. Thermal data goes in through AssembleThermalLines on the test's own thread;
 * event 10, the header values and the dropped-frame count are checked as soon as the call returns,
 * while the raw map and mean come from a worker thread and need a wait on framesProcessed. Visible
 * chunks go in through ReceiveVisible and need no wait. Table cases that feed data get a fresh
 * link, because latches, counters and half-built frames carry over between datagrams.
 */
#include <gtest/gtest.h>

#include "CameraLinkFixtures.h"
#include "TestSupport.h"
#include "camera/CameraLink.h"

using namespace linktest;

namespace {

// The comparison is >= so that a worker already past n still counts as done.
bool processed(CameraLink& link, uint64_t n) {
  return testsupport::waitUntil([&] { return link.counters().framesProcessed.load() >= n; });
}

// The map is row-major and carries no width, so the caller must pass the one given to Initialize:
// (3, 53) at width 80 is index 4243. Nothing checks x and y.
int rawAt(const std::vector<int32_t>& map, int width, int x, int y) {
  return map[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

// Pixels that say where they were meant to land.
int coordinates(int x, int y) { return y * 200 + x; }

}  // namespace

TEST(ThermalAssembly, Small80LastRecordsPastTheFrameAreIgnored) {
  RecordingSink sink;
  CameraLink link(&sink);
  link.Initialize(80, 60);
  feed(link, recordDatagrams(80, 0, 54, coordinates));
  EXPECT_EQ(sink.count(10), 0);
  // Twelve records from line 54: lines 54 to 59 land, the other six do not.
  const Datagram tail =
      recordDatagram(80, 54, 12, [](int x, int y) { return 30000 + y * 100 + x; });
  link.AssembleThermalLines(tail.data(), static_cast<int>(tail.size()));
  EXPECT_EQ(sink.count(10), 1);
  ASSERT_TRUE(processed(link, 1));
  const auto map = link.copyRawMap();
  EXPECT_EQ(rawAt(map, 80, 3, 53), coordinates(3, 53));
  // The value is 35400, above 32767, so a pixel read as a signed 16-bit word would fail here.
  EXPECT_EQ(rawAt(map, 80, 0, 54), 30000 + 5400);
  EXPECT_EQ(rawAt(map, 80, 79, 59), 30000 + 5900 + 79);
  EXPECT_EQ(link.counters().framesCompleted, 1u);
}

TEST(ThermalAssembly, Medium160SlotsPastTheFrameAreIgnored) {
  RecordingSink sink;
  CameraLink link(&sink);
  link.Initialize(160, 120);
  // A slot is half a row of 80 pixels, even slots left and odd ones right. Slots 0 to 238 leave
  // just the right half of row 119 missing.
  feed(link, recordDatagrams(160, 0, 239, coordinates));
  // Segment 4, line 0 is slot 240: nothing of it is used.
  const Datagram outside = recordDatagram(160, 240, 12, [](int, int) { return 1; });
  link.AssembleThermalLines(outside.data(), static_cast<int>(outside.size()));
  EXPECT_EQ(sink.count(10), 0);
  // Segment 3, line 59 fills slot 239 only; its second record would be 240.
  const Datagram last = recordDatagram(160, 239, 2, [](int, int) { return 777; });
  link.AssembleThermalLines(last.data(), static_cast<int>(last.size()));
  EXPECT_EQ(sink.count(10), 1);
  ASSERT_TRUE(processed(link, 1));
  const auto map = link.copyRawMap();
  EXPECT_EQ(rawAt(map, 160, 79, 119), coordinates(79, 119));
  EXPECT_EQ(rawAt(map, 160, 80, 119), 777);
  EXPECT_EQ(rawAt(map, 160, 159, 119), 777);
  // Slot 237, the right half of the row above, must not be touched by the last datagram.
  EXPECT_EQ(rawAt(map, 160, 159, 118), coordinates(159, 118));
}

TEST(ThermalAssembly, Wide384SegmentsMapToRowPairs) {
  RecordingSink sink;
  CameraLink link(&sink);
  link.Initialize(384, 288);
  feed(link, {wideDatagram(144, 144, coordinates)});
  // Segment 0 would be rows 288 and 289: outside, ignored.
  const Datagram zero = wideDatagram(0, 144, [](int, int) { return 1; });
  link.AssembleThermalLines(zero.data(), static_cast<int>(zero.size()));
  for (int k = 143; k >= 1; --k) feed(link, {wideDatagram(k, 144, coordinates)});
  // The stray segment 0, sent between 144 and 143, must neither complete the frame nor break off
  // the one being built.
  EXPECT_EQ(sink.count(10), 1);
  ASSERT_TRUE(processed(link, 1));
  const auto map = link.copyRawMap();
  // The first two points come from segment 144, the others from segment 1, so both rows of a pair
  // are checked at each end. At this width coordinates() is not unique, (383, 1) and (183, 2) both
  // give 583, but its largest value, 57783, still fits in 16 bits.
  for (auto [x, y] : {std::pair{0, 0}, {383, 1}, {5, 286}, {383, 287}})
    EXPECT_EQ(rawAt(map, 384, x, y), coordinates(x, y)) << x << "," << y;
}

// Frames that complete faster than the worker takes them (the receive thread
// catching up after a stall delivers a camera's frames back to back): each
// one queued is processed, in order; only a worker further behind than the
// queue loses the oldest, and says so. Completed = processed + dropped.
// A backlog of the queue's depth is kept whole even when the worker has not
// taken a single frame by the time the last one completes (a loaded machine
// may start it that late); more than that may lose some.
TEST(ThermalAssembly, FramesCompletedBackToBackAreEachProcessed) {
  struct Case {
    int frames;
    bool allProcessed;
  } cases[] = {{CameraLink::kQueuedFrames, true}, {40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    CameraLink link;
    link.Initialize(384, 288);
    // The datagrams are built before the first one is fed; building them in between would give the
    // worker time to catch up and hide the backlog.
    std::vector<std::vector<Datagram>> frames;
    for (int f = 0; f < c.frames; ++f)
      frames.push_back(frameDatagrams(384, [f](int x, int y) { return 1000 * f + (x + y) % 7; }));
    for (const auto& frame : frames) feed(link, frame);

    const LinkCounters& k = link.counters();
    // Superseded frames don't count as processed, so waiting for processed frames alone could time
    // out in the 40-frame case. The exact comparisons below then catch a frame counted twice.
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return k.framesProcessed.load() + k.framesSuperseded.load() >=
             static_cast<uint64_t>(c.frames);
    }));
    EXPECT_EQ(k.framesCompleted.load(), static_cast<uint64_t>(c.frames));
    EXPECT_EQ(k.framesProcessed.load() + k.framesSuperseded.load(), k.framesCompleted.load());
    if (c.allProcessed) {
      EXPECT_EQ(k.framesSuperseded.load(), 0u);
    }
    // The newest frame is the one the results hold.
    EXPECT_EQ(rawAt(link.copyRawMap(), 384, 10, 20), 1000 * (c.frames - 1) + 30 % 7);
  }
}

TEST(ThermalAssembly, ShortWideDatagramReadsZerosPastItsEnd) {
  CameraLink link;
  link.Initialize(384, 288);
  std::vector<Datagram> frame = frameDatagrams(384, [](int, int) { return 4321; });
  // Row 286 starts at byte 12, so 100 bytes keep its pixels 0 to 43; row 287 starts at byte 784
  // and is lost whole. The frame must complete all the same.
  frame.back().resize(100);  // segment 1 cut short: rows 286 and 287 mostly missing
  feed(link, frame);
  ASSERT_TRUE(processed(link, 1));
  const auto map = link.copyRawMap();
  EXPECT_EQ(rawAt(map, 384, 0, 286), 4321);
  EXPECT_EQ(rawAt(map, 384, 100, 286), 0);
  EXPECT_EQ(rawAt(map, 384, 0, 287), 0);
}

// Degrees are (raw - 27318) / 100, so 27218 gives -1. One datagram is enough, as the value is
// taken when a frame starts, not when it completes.
TEST(ThermalAssembly, SensorTemperatureFromTheFrameStart) {
  const struct {
    int raw;
    float degrees;
  } cases[] = {{27218, -1.0f}, {30318, 30.0f}, {27318, 0.0f}};
  for (const auto& c : cases) {
    CameraLink link;
    link.Initialize(80, 60);
    FrameHeader header;
    header.sensorRaw = c.raw;
    feed(link, {recordDatagram(80, 0, 12, coordinates, header)});
    EXPECT_FLOAT_EQ(link.params().sensorTemperature, c.degrees) << c.raw;
  }
}

TEST(ThermalAssembly, NewFrameStartDropsTheHalfFrame) {
  RecordingSink sink;
  CameraLink link(&sink);
  link.Initialize(80, 60);
  feed(link, recordDatagrams(80, 0, 30, [](int, int) { return 1000; }));
  feed(link, recordDatagrams(80, 0, 12, [](int, int) { return 2000; }));
  // With the first half still counted these lines would complete a frame.
  feed(link, recordDatagrams(80, 30, 60, [](int, int) { return 2000; }));
  EXPECT_EQ(sink.count(10), 0);
  EXPECT_EQ(link.counters().framesDroppedIncomplete, 1u);
  feed(link, recordDatagrams(80, 12, 30, [](int, int) { return 2000; }));
  EXPECT_EQ(sink.count(10), 1);
  ASSERT_TRUE(processed(link, 1));
  EXPECT_EQ(link.copyResults().meanRaw, 2000);
}

// Each step sends just a frame's first datagram, which is enough to move the counter. A marker
// with compensation sets it to 30, a marker without leaves it alone, and no marker lowers it by
// one, stopping at zero.
TEST(ThermalAssembly, HoldCounterAtFrameStarts) {
  struct Step {
    int marker;
    int expected;
  };
  const struct {
    const char* name;
    int compensation;
    int start;
    std::vector<Step> steps;
  } cases[] = {
      {"marker with compensation restarts 30", 1, 0, {{1, 30}, {0, 29}, {0, 28}, {1, 30}, {0, 29}}},
      {"marker without compensation holds", 0, 7, {{1, 7}, {1, 7}, {0, 6}}},
      {"runs down to zero", 0, 2, {{0, 1}, {0, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CameraLink link;
    link.Initialize(160, 120);
    link.params().compensation = c.compensation;
    link.params().holdCounter = c.start;
    for (const Step& s : c.steps) {
      FrameHeader header;
      header.holdMarker = s.marker;
      feed(link, {recordDatagram(160, 0, 12, coordinates, header)});
      EXPECT_EQ(link.params().holdCounter, s.expected);
    }
  }
}

// Both a count and a latch persist between frame starts. In the first case the fourth 5 sets the
// latch and the eleventh 0 clears it; in the third the 2 wipes a count of three, so the next three
// 5s fall one short again.
TEST(ThermalAssembly, FlameInputRule) {
  const struct {
    const char* name;
    std::vector<int> levels;
    std::vector<int> flame;  // after each frame start
  } cases[] = {
      {"four frames of 3..9 set it, ten low keep it, the eleventh clears",
       {5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"a level of 10 or more clears at once", {9, 3, 4, 5, 12}, {0, 0, 0, 1, 0}},
      {"low levels without the latch reset the count",
       {5, 5, 5, 2, 5, 5, 5},
       {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CameraLink link;
    link.Initialize(160, 120);
    for (size_t i = 0; i < c.levels.size(); ++i) {
      FrameHeader header;
      // The level travels in bytes 330 and 331, inside the third record, so a datagram with fewer
      // than three records would not carry it.
      header.flameLevel = c.levels[i];
      feed(link, {recordDatagram(160, 0, 12, coordinates, header)});
      EXPECT_EQ(link.flameInput().flame, c.flame[i]) << "frame " << i;
    }
  }
}

TEST(ThermalAssembly, Small80CarriesNoFlameInput) {
  CameraLink link;
  link.Initialize(80, 60);
  FrameHeader header;
  header.flameLevel = 5;
  // The builder writes the level at either record width, and four such frames would set the flame
  // at 160x120.
  for (int i = 0; i < 6; ++i) feed(link, {recordDatagram(80, 0, 12, coordinates, header)});
  EXPECT_EQ(link.flameInput().flame, 0);
}

namespace {

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> b(n);
  // The i / 251 term breaks the 256-byte period that i * 7 has after the cast, so that data copied
  // from a wrong offset compares unequal.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return b;
}

void sendChunk(CameraLink& link, const Datagram& d) {
  link.ReceiveVisible(d.data(), static_cast<int>(d.size()));
}

}  // namespace

TEST(VisibleAssembly, ChunkOrders) {
  const auto jpeg = pattern(4 * 1420);
  // Indexes count down while the data moves up: with last = 3, index 3 carries the bytes from 0
  // and index 0 those from 4260. An image completes at index 0, and only when no index was skipped
  // or swapped on the way.
  const auto chunk = [&](int id, int index, int last) {
    return visibleChunk(id, index, last, jpeg.data() + (last - index) * 1420, 1420);
  };
  const struct {
    const char* name;
    std::vector<Datagram> chunks;
    int completedBytes;  // 0: never completes
  } cases[] = {
      {"3,2,1,0", {chunk(1, 3, 3), chunk(1, 2, 3), chunk(1, 1, 3), chunk(1, 0, 3)}, 6000},
      {"3,2,0", {chunk(1, 3, 3), chunk(1, 2, 3), chunk(1, 0, 3)}, 0},
      {"3,1,2,0 out of order", {chunk(1, 3, 3), chunk(1, 1, 3), chunk(1, 2, 3), chunk(1, 0, 3)}, 0},
      {"single chunk", {chunk(1, 0, 0)}, 1500},
      {"index of 100 ignored", {chunk(1, 1, 1), visibleChunk(1, 100, 1, jpeg.data(), 1420)}, 0},
      {"last of 100 ignored", {visibleChunk(1, 0, 100, jpeg.data(), 1420)}, 0},
      {"new id after a complete frame", {chunk(1, 0, 0), chunk(2, 1, 1), chunk(2, 0, 1)}, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CameraLink link;
    link.Initialize(80, 60);
    for (const Datagram& d : c.chunks) sendChunk(link, d);
    std::vector<uint8_t> out;
    EXPECT_EQ(link.copyVisibleImage(out), c.completedBytes > 0);
    if (c.completedBytes == 0) continue;
    ASSERT_EQ(static_cast<int>(out.size()), c.completedBytes);
    // Each chunk adds 1500 to the reported size but brings 1420 image bytes, so of 6000 bytes the
    // first 5680 are compared. For the new id this also proves that writing started again at the
    // front.
    const size_t data = static_cast<size_t>(c.completedBytes / 1500) * 1420;
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<long>(data), jpeg.begin()));
  }
}

TEST(VisibleAssembly, ShortDatagramOnlyClearsReady) {
  CameraLink link;
  link.Initialize(80, 60);
  const auto jpeg = pattern(1420);
  sendChunk(link, visibleChunk(9, 0, 0, jpeg.data(), jpeg.size()));
  ASSERT_TRUE(link.visibleReady());
  Datagram shortOne = visibleChunk(9, 0, 0, jpeg.data(), jpeg.size());
  // Twelve bytes are the 8-byte header and 4 of data. Readers must go by the ready flag, since the
  // old image stays in the buffer after it is cleared.
  shortOne.resize(12);
  sendChunk(link, shortOne);
  EXPECT_FALSE(link.visibleReady());
  EXPECT_EQ(link.counters().visibleImagesCompleted, 1u);
  // The output buffer still holds the last image.
  EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), link.visibleOutput()));
}

TEST(VisibleAssembly, OffsetNeverRunsPastTheBuffer) {
  // Chunks out of order keep the write offset growing; none may write past
  // the assembly buffer.
  CameraLink link;
  link.Initialize(80, 60);
  const auto jpeg = pattern(1420);
  // Index 1 never reaches 0, so no image completes. The 600 chunks bring 852000 bytes, six times
  // what the 100 chunks of the longest accepted image hold.
  for (int i = 0; i < 600; ++i) sendChunk(link, visibleChunk(1, 1, 99, jpeg.data(), jpeg.size()));
  EXPECT_FALSE(link.visibleReady());
}
