// What broken or hostile cameras and hand-edited files send into the camera
// engine: each case is the input that once crashed, stalled or flooded it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "CameraLinkFixtures.h"
#include "TestSupport.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/ImageScale.h"
#include "camera/JpegSize.h"
#include "camera/Radiometry.h"
#include "camera/RoiSettingsFile.h"
#include "platform/IniFile.h"
#include "platform/Saturate.h"

using namespace linktest;

namespace {

std::vector<uint8_t> smallJpeg(int width, int height) {
  std::vector<uint8_t> jpeg;
  cv::imencode(".jpg", cv::Mat(height, width, CV_8UC3, cv::Scalar(40, 90, 200)), jpeg);
  return jpeg;
}

// The frame header's height and width bytes rewritten: the scan data stay
// those of the small picture.
std::vector<uint8_t> withDeclaredSize(std::vector<uint8_t> jpeg, int width, int height) {
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      return jpeg;
    }
  }
  return {};
}

void parse(CameraLink& link, const std::string& s) {
  std::vector<uint8_t> d(s.begin(), s.end());
  link.ParseReply(d.data(), static_cast<int>(d.size()));
}

// A unit holding its own initialised link with one processed frame, as the
// worker finds it; passes run on the test's thread.
struct UnitWithLink {
  explicit UnitWithLink(int width = 80, int height = 60) : unit(3) {
    link = std::make_unique<CameraLink>(nullptr, &unit.m_lock, 3);
    link->Initialize(width, height);
    unit.m_pLink = link.get();
    feed(*link, frameDatagrams(width, [](int x, int y) { return 7000 + x + y; }));
    link->ProcessFrame();
  }
  ~UnitWithLink() { unit.m_pLink = nullptr; }
  void sendImage(int id, const std::vector<uint8_t>& jpeg) {
    const Datagram d = visibleChunk(id, 0, 0, jpeg.data(), jpeg.size());
    link->ReceiveVisible(d.data(), static_cast<int>(d.size()));
  }
  CDlgLive unit;
  std::unique_ptr<CameraLink> link;
};

}  // namespace

TEST(HostileInput, JpegFrameHeaderIsReadWithoutDecoding) {
  const std::vector<uint8_t> jpeg = smallJpeg(64, 48);
  const std::vector<uint8_t> huge = withDeclaredSize(jpeg, 20000, 20000);
  ASSERT_FALSE(huge.empty());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::optional<std::pair<int, int>> size;
  } cases[] = {
      {"encoded picture", jpeg, std::pair{64, 48}},
      {"header claiming 20000 x 20000", huge, std::pair{20000, 20000}},
      {"stream cut inside the header", {jpeg.begin(), jpeg.begin() + 30}, std::nullopt},
      {"no start of image", {jpeg.begin() + 2, jpeg.end()}, std::nullopt},
      {"start and end only", {0xFF, 0xD8, 0xFF, 0xD9}, std::nullopt},
      {"segment length running past the end",
       {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 0},
       std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<JpegSize> got = ReadJpegSize(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(got.has_value(), c.size.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->width, c.size->first) << c.what;
      EXPECT_EQ(got->height, c.size->second) << c.what;
    }
  }
}

TEST(HostileInput, VisibleImageIsDecodedOnceAndNeverAboveItsLargestSize) {
  UnitWithLink u;
  const std::vector<uint8_t> huge = withDeclaredSize(smallJpeg(64, 48), 20000, 20000);
  ASSERT_LT(huge.size(), 1420u);  // one chunk, as it came from the camera's address

  // The hostile image completes and stays ready: no pass decodes it.
  u.sendImage(1, huge);
  ASSERT_TRUE(u.link->visibleReady());
  for (int pass = 0; pass < 3; ++pass) u.unit.LiveThreadProc();
  EXPECT_TRUE(u.unit.m_matVisible.empty());

  // A good image is decoded by the first pass after it completes, and not by
  // the passes that find the same image still ready.
  u.sendImage(2, smallJpeg(320, 240));
  u.unit.LiveThreadProc();
  ASSERT_EQ(u.unit.m_matVisible.size(), cv::Size(320, 240));
  u.unit.m_matVisible.release();
  u.unit.LiveThreadProc();
  EXPECT_TRUE(u.link->visibleReady());
  EXPECT_TRUE(u.unit.m_matVisible.empty());

  // The largest picture the cameras make still decodes.
  u.sendImage(3, smallJpeg(1600, 8));
  u.unit.LiveThreadProc();
  EXPECT_EQ(u.unit.m_matVisible.cols, 1600);
}

TEST(HostileInput, CameraRepliesAreHeldInRange) {
  RecordingSink sink;
  CameraLink link(&sink);
  link.Initialize(160, 120);
  // Corners far outside the frame, from the ROI reply.
  parse(link, "QC00M21I21,-5,2000000000,2000000000,-2000000000,800,1200,0,0");
  const RoiSetting& r = link.rois()[2];
  EXPECT_EQ(r.SX, 0);
  EXPECT_EQ(r.SY, 119);
  EXPECT_EQ(r.EX, 160);
  EXPECT_EQ(r.EY, 0);

  // Offsets whose tenths leave the int range, or that leave float's.
  for (const char* reply : {"QC00M05O999999999", "QC00M05I000009e38", "QC00M05I-00009e38"}) {
    sink.events.clear();
    parse(link, reply);
    const float offset = link.params().temperatureOffset;
    EXPECT_TRUE(std::isfinite(offset)) << reply;
    EXPECT_LE(std::fabs(offset), 1000.0f) << reply;
    ASSERT_EQ(sink.events.size(), 1u) << reply;
    EXPECT_EQ(sink.events[0].second, int(offset * 10.0f)) << reply;
  }
  // Temperatures stay numbers with the offset at its limit.
  feed(link, frameDatagrams(160, [](int x, int) { return 7000 + 20 * x; }));
  link.ProcessFrame();
  link.ComputeTemperatureMap();
  EXPECT_TRUE(std::isfinite(link.copyResults().maxTemperature));
  EXPECT_TRUE(std::isfinite(link.temperatureMap()[0]));
}

TEST(HostileInput, EmissivityTransmissionAndManualRangeGiveNumbers) {
  struct Case {
    const char* what;
    float emissivity, transmission, low, high;
  } cases[] = {
      {"emissivity 0", 0.0f, 0.98f, 10.0f, 70.0f},
      {"transmission 0", 0.98f, 0.0f, 10.0f, 70.0f},
      {"negative emissivity", -3.0f, 0.98f, 10.0f, 70.0f},
      {"emissivity of no number", std::nanf(""), 0.98f, 10.0f, 70.0f},
      {"manual high 1e7", 0.98f, 0.98f, 10.0f, 1e7f},
      {"manual low below absolute zero", 0.98f, 0.98f, -1e7f, 70.0f},
      {"manual ends beyond float", 0.98f, 0.98f, -std::numeric_limits<float>::infinity(),
       std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    CameraLink link;
    link.Initialize(80, 60);
    link.SetEmissivityTransmission(c.emissivity, c.transmission);
    link.SetManualRange(c.low, c.high, true);
    EXPECT_GT(link.params().emissivity, 0.0f) << c.what;
    EXPECT_LE(link.params().emissivity, 1.0f) << c.what;
    EXPECT_GT(link.params().transmission, 0.0f) << c.what;
    EXPECT_TRUE(std::isfinite(link.params().reflectedTerm)) << c.what;
    EXPECT_TRUE(std::isfinite(link.params().atmosphericTerm)) << c.what;
    EXPECT_LT(link.manualLowRaw(), link.manualHighRaw()) << c.what;
    // A scene in the middle of the range is neither all white nor all black.
    feed(link, frameDatagrams(80, [&](int x, int) {
           return std::clamp(link.manualLowRaw() + x * 8, 0, 65535);
         }));
    link.ProcessFrame();
    const std::vector<uint8_t> image = link.copyImage8();
    EXPECT_LT(image[0], 255) << c.what;
  }
}

TEST(HostileInput, SaturatingConversionsAndImageScale) {
  EXPECT_EQ(saturatingCast<int>(1e10), std::numeric_limits<int>::max());
  EXPECT_EQ(saturatingCast<int>(-1e10), std::numeric_limits<int>::min());
  EXPECT_EQ(saturatingCast<int>(std::nan("")), 0);
  EXPECT_EQ(saturatingCast<int>(2147483647.5), 2147483647);
  EXPECT_EQ(saturatingCast<int>(-7.9), -7);
  EXPECT_EQ(saturatingCast<int16_t>(40000.0), 32767);
  // Within the picture the scale is the plain truncation; far outside it is
  // held one picture beyond the edge.
  EXPECT_EQ(scaleToImage(640, 100, 160), 400);
  EXPECT_EQ(scaleToImage(640, 2000000000, 288), 1280);
  EXPECT_EQ(scaleToImage(640, -2000000000, 288), -640);
  EXPECT_EQ(scaleToImage(640, 5, 0), 0);
}

TEST(HostileInput, MaskCornersFromTheRoiFileAreHeldToTheFrame) {
  testsupport::ProgramHome home;
  home.write(QStringLiteral("YRALumetRoi.ini"),
             "[CAM0]\nMASK_0=1,0,0,5,2000000000\nMASK_1=1,-2000000000,3,90,-7\n"
             "MASK_2=1,10,11,12,13\n");
  const IniFile ini(home.file(QStringLiteral("YRALumetRoi.ini")));
  RoiSetting rois[kRoiSlots];
  float delta[kRoiSlots] = {};
  MaskRect masks[kMaskSlots];
  int enable[kMaskSlots] = {};
  roifile::LoadRoiSection(ini, 0, 80, 60, rois, delta, masks, enable);
  const MaskRect expected[] = {{0, 0, 5, 60}, {-1, 3, 80, -1}, {10, 11, 12, 13}};
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(masks[m].left, expected[m].left) << m;
    EXPECT_EQ(masks[m].top, expected[m].top) << m;
    EXPECT_EQ(masks[m].right, expected[m].right) << m;
    EXPECT_EQ(masks[m].bottom, expected[m].bottom) << m;
  }
}

// The copy from the source's missing visible buffer it once made is undefined
// behaviour that does not crash: the sanitizer build is what reports it.
TEST(HostileInput, MirrorOfACameraWithoutVisibleBuffersCopiesNothingVisible) {
  CameraLink source, mirror;
  source.Initialize(80, 60);
  mirror.Initialize(80, 60);
  feed(source, frameDatagrams(80, [](int x, int) { return 7000 + x; }));
  source.ProcessFrame();
  ASSERT_TRUE(mirror.MirrorFrom(source));
  EXPECT_EQ(mirror.visibleOutputBytes(), 0);
  EXPECT_FALSE(mirror.visibleReady());
  EXPECT_EQ(mirror.copyRawMap(), source.copyRawMap());
}

TEST(HostileInput, ReinitialisedLinkForgetsExtremesOfTheEarlierSize) {
  CameraLink link;
  link.Initialize(384, 288);
  // Hottest pixel at the far corner of the wide frame.
  feed(link, frameDatagrams(384, [](int x, int y) { return x == 383 && y == 287 ? 9000 : 5000; }));
  link.ProcessFrame();
  ASSERT_EQ(link.copyResults().maxX, 383);

  link.Initialize(80, 60);
  EXPECT_EQ(link.copyResults().maxX, -1);
  EXPECT_EQ(link.copyResults().minY, -1);
  // A flat frame of zeros moves no extreme: the positions must still lie in
  // the small map.
  feed(link, frameDatagrams(80, [](int, int) { return 0; }));
  link.ProcessFrame();
  const FrameResults r = link.copyResults();
  EXPECT_LT(r.maxX, 80);
  EXPECT_LT(r.maxY, 60);
  EXPECT_LT(r.minX, 80);
  EXPECT_LT(r.minY, 60);
}

TEST(HostileInput, OnlyFramesWhoseStartCameCountAsLost) {
  const auto pixel = [](int x, int y) { return 6000 + x + y; };
  for (int width : {80, 160, 384}) {
    CameraLink link;
    link.Initialize(width, width == 80 ? 60 : width == 160 ? 120 : 288);
    const std::vector<Datagram> frame = frameDatagrams(width, pixel);
    feed(link, frame);
    ASSERT_EQ(link.counters().framesCompleted, 1u) << width;
    // The network repeats the frame's last datagrams after it completed.
    feed(link, {frame.end() - 3, frame.end()});
    feed(link, frame);
    EXPECT_EQ(link.counters().framesCompleted, 2u) << width;
    EXPECT_EQ(link.counters().framesDroppedIncomplete, 0u) << width;
    // A frame that started and lost its end is lost.
    feed(link, {frame.begin(), frame.begin() + 2});
    feed(link, frame);
    EXPECT_EQ(link.counters().framesDroppedIncomplete, 1u) << width;
  }
}
