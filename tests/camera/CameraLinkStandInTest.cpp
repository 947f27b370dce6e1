// The link against the stand-in camera (camsim) over real loopback UDP: the
// stand-in plays the cameras on 127.0.0.2, the links bind 127.0.0.1 on the
// same port numbers.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>
#include <functional>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "CameraLinkFixtures.h"
#include "TestSupport.h"
#include "camera/CameraLink.h"
#include "camsim/SimCameraSet.h"
#include "camsim/VisibleClip.h"

using linktest::RecordingSink;

namespace {

// Points the links at 127.0.0.1 while it lives, so that they and the
// stand-in (127.0.0.2) can both hold port P + 10000.
class LinkBindAddress {
 public:
  LinkBindAddress()
      : hadValue_(qEnvironmentVariableIsSet(kName)), previous_(qgetenv(kName)) {
    qputenv(kName, "127.0.0.1");
  }
  ~LinkBindAddress() {
    if (hadValue_)
      qputenv(kName, previous_);
    else
      qunsetenv(kName);
  }

 private:
  static constexpr const char* kName = "YRALUMET_LINK_BIND";
  bool hadValue_;
  QByteArray previous_;
};

int widthOf(SimCameraType type) { return geometryOf(type).width; }
int heightOf(SimCameraType type) { return geometryOf(type).height; }

// Stand-in cameras and one linked CameraLink each, on a free run of ports.
class StandInLinks : public ::testing::Test {
 protected:
  // `prepare` sets up the cameras' scenes and replies before the links
  // connect; it runs again when a busy port forces another base port.
  bool make(const QList<SimCameraType>& types, int dualEvery, double framesPerSecond,
            const std::function<void(SimCameraSet&)>& prepare = {}) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      links.clear();
      sinks.clear();
      cameras.reset();
      SimCameraSetConfig config;
      config.address = QHostAddress(QStringLiteral("127.0.0.2"));
      config.basePort = static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 40000));
      config.count = static_cast<int>(types.size());
      config.types = types;
      config.dualEvery = dualEvery;
      config.framesPerSecond = framesPerSecond;
      cameras = std::make_unique<SimCameraSet>(config);
      if (!cameras->start()) continue;
      if (prepare) prepare(*cameras);
      if (connectAll(config, types)) return true;
    }
    return false;
  }

  SimCamera& camera(int k) { return cameras->camera(k); }
  CameraLink& link(int k) { return *links[static_cast<size_t>(k)]; }
  RecordingSink& sink(int k) { return *sinks[static_cast<size_t>(k)]; }

  LinkBindAddress bind;
  std::unique_ptr<SimCameraSet> cameras;
  // After the cameras: the links go first and say goodbye ("LF", "E").
  std::vector<std::unique_ptr<RecordingSink>> sinks;
  std::vector<std::unique_ptr<CameraLink>> links;

 private:
  bool connectAll(const SimCameraSetConfig& config, const QList<SimCameraType>& types) {
    for (int k = 0; k < types.size(); ++k) {
      sinks.push_back(std::make_unique<RecordingSink>());
      links.push_back(std::make_unique<CameraLink>(sinks.back().get()));
      CameraLink& l = *links.back();
      l.Initialize(widthOf(types[k]), heightOf(types[k]));
      if (!l.Connect(QStringLiteral("127.0.0.2"), config.basePort + k)) return false;
    }
    return true;
  }
};

// The events other than frames and alive replies, in order.
std::vector<std::pair<int, int>> replyEvents(const RecordingSink& sink) {
  std::vector<std::pair<int, int>> out;
  for (const auto& e : sink.events)
    if (e.first != cameraevent::kAlive) out.push_back(e);
  return out;
}

}  // namespace

TEST_F(StandInLinks, ConnectSequenceAndRepliesReachTheLink) {
  ASSERT_TRUE(make({SimCameraType::T160x120}, 0, 30, [](SimCameraSet& set) {
    set.camera(0).setTemperatureOffset(1.5f);
    set.camera(0).setRange(2, false);
    set.camera(0).setAlignment(12, -3, 5);
  }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return camera(0).commandLog().size() >= 5; }));
  const QList<QByteArray> sequence{"RI", "QC00M05I", "QC00M02", "QC00M15I", "S"};
  EXPECT_EQ(camera(0).commandLog().mid(0, 5), sequence);

  ASSERT_TRUE(testsupport::waitUntil([&] {
    return replyEvents(sink(0)).size() >= 3 && link(0).counters().framesProcessed.load() >= 1;
  }));
  // Offset 1.5 reported as 15 tenths, range letter 'C' as code 2, compensation off.
  const std::vector<std::pair<int, int>> expected{{4, 15}, {5, 2}, {6, 0}};
  EXPECT_EQ(replyEvents(sink(0)), expected);
  EXPECT_GE(sink(0).count(cameraevent::kAlive), 1);
  {
    std::lock_guard<std::mutex> guard(link(0).lock());
    EXPECT_FLOAT_EQ(link(0).params().temperatureOffset, 1.5f);
    EXPECT_EQ(link(0).params().compensation, 0);
    EXPECT_EQ(link(0).params().highRange, 0);
    EXPECT_EQ(link(0).params().R, 395653);
    EXPECT_EQ(link(0).alignment().xOffset, 12);
    EXPECT_EQ(link(0).alignment().yOffset, -3);
    EXPECT_EQ(link(0).alignment().sizeDelta, 5);
  }
  // Compensation off: the link never asked for its terms. Until the first
  // keep-alive nothing but the sequence went out.
  EXPECT_EQ(camera(0).commandCount("QC00M16I"), 0);
  const QList<QByteArray> log = camera(0).commandLog();
  for (qsizetype i = 5; i < log.size(); ++i) EXPECT_EQ(log[i], QByteArray("A")) << i;
}

TEST_F(StandInLinks, FramesOfEverySizeGiveTheSceneExtremes) {
  // Background 25, a region at 80 along the top-left; the first pixel in scan
  // order outside it is (regionWidth, 0).
  const QRect region(0, 0, 20, 6);
  const QList<SimCameraType> types{SimCameraType::T80x60, SimCameraType::T160x120,
                                   SimCameraType::T384x288};
  ASSERT_TRUE(make(types, 0, 30, [&](SimCameraSet& set) {
    for (int k = 0; k < set.size(); ++k) {
      set.camera(k).scene().setHotSpot(false);
      set.camera(k).scene().setBackground(25.0f);
      set.camera(k).scene().setRegion(region, 80.0f);
    }
  }));
  for (int k = 0; k < types.size(); ++k) {
    SCOPED_TRACE(widthOf(types[k]));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return link(k).counters().framesProcessed.load() >= 2; }, 10000));
    EXPECT_GE(link(k).counters().framesCompleted.load(), 2u);
    EXPECT_GE(sink(k).count(cameraevent::kAlive), 2);
    const FrameResults r = link(k).copyResults();
    EXPECT_NEAR(r.maxTemperature, 80.0f, 0.1f);
    EXPECT_TRUE(region.contains(r.maxX, r.maxY)) << r.maxX << "," << r.maxY;
    EXPECT_NEAR(r.minTemperature, 25.0f, 0.1f);
    EXPECT_EQ(r.minX, region.width());
    EXPECT_EQ(r.minY, 0);
  }

  // A uniform scene: the span widens to 200 counts around the mean and every
  // pixel lands in the middle of the 8-bit range.
  for (int k = 0; k < types.size(); ++k) camera(k).scene().clearRegion();
  for (int k = 0; k < types.size(); ++k) {
    SCOPED_TRACE(widthOf(types[k]));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
          const FrameResults r = link(k).copyResults();
          return r.maxRaw - r.minRaw == 200;
        },
        10000));
    const std::vector<uint8_t> image = link(k).copyImage8();
    ASSERT_EQ(image.size(), static_cast<size_t>(widthOf(types[k]) * heightOf(types[k])));
    EXPECT_EQ(std::count(image.begin(), image.end(), uint8_t{128}),
              static_cast<std::ptrdiff_t>(image.size()));
  }
}

TEST_F(StandInLinks, DualCameraPictureComesBackByteForByte) {
  ASSERT_TRUE(make({SimCameraType::T80x60}, 1, 30));
  std::vector<uint8_t> out;
  ASSERT_TRUE(testsupport::waitUntil([&] { return link(0).copyVisibleImage(out); }, 10000));
  EXPECT_GE(link(0).counters().visibleImagesCompleted.load(), 1u);

  // The output holds one of the clip's pictures, whole, from its first byte.
  const VisibleClip& clip = VisibleClip::shared();
  int matches = 0;
  for (int i = 0; i < clip.frameCount(); ++i) {
    const std::vector<unsigned char>& jpeg = clip.frame(i);
    matches += out.size() >= jpeg.size() && std::equal(jpeg.begin(), jpeg.end(), out.begin());
  }
  EXPECT_GE(matches, 1);
  const cv::Mat decoded = cv::imdecode(out, cv::IMREAD_COLOR);
  EXPECT_EQ(decoded.cols, VisibleClip::kWidth);
  EXPECT_EQ(decoded.rows, VisibleClip::kHeight);
}

TEST_F(StandInLinks, KeepAlivePairFollowsEverySeventeenthProcessedFrame) {
  ASSERT_TRUE(make({SimCameraType::T80x60}, 0, 60));
  SimCamera& cam = camera(0);
  CameraLink& l = link(0);
  // Checked on every look: a pair never goes out before its 17th frame was
  // processed (A count read before the frame count, which only grows).
  bool early = false;
  auto pairsFollowFrames = [&](int pairs) {
    const int sent = cam.commandCount("A");
    const auto processed = l.counters().framesProcessed.load();
    if (sent > 2 * static_cast<int>(processed / 17)) early = true;
    return sent >= 2 * pairs && processed >= 17u * static_cast<unsigned>(pairs);
  };
  for (int pairs = 1; pairs <= 3; ++pairs) {
    SCOPED_TRACE(pairs);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pairsFollowFrames(pairs); }, 20000));
    EXPECT_FALSE(early);
  }
  // Once the stream stops, the counts settle: one pair per 17 processed
  // frames, each one sent as two "A" commands.
  cam.setSilent(true);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const int keepAlives = l.counters().keepAliveCount.load();
    const auto processed = l.counters().framesProcessed.load();
    const int since = l.counters().framesSinceKeepAlive.load();
    return cam.commandCount("A") == 2 * keepAlives &&
           processed == 17u * static_cast<unsigned>(keepAlives) + static_cast<unsigned>(since);
  }));
  EXPECT_FALSE(early);
  EXPECT_GE(l.counters().keepAliveCount.load(), 3);
}
