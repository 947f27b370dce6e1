/*
 * Decodes the thermal datagrams of running cameras and checks the picture content, start and stop,
 * the marker bytes, silence and the separation of ports. A test sets up the scene, sends "S" and
 * takes whole frames through SimRig::nextFrame(); linkTemperature() then turns raw counts back
 * into degrees with the radiometry code of the camera module. Changes to a running stream show
 * only in a later frame, so tests discard what has already arrived or poll frames until the new
 * values appear.
 */
#include "SimRig.h"
#include "TestSupport.h"
#include "camera/Radiometry.h"

#include <gtest/gtest.h>
#include <QSet>
#include <cmath>

namespace {

// What the link reads from a raw count: the standard set, no compensation.
float linkTemperature(SimCameraType type, int raw) {
  // Calibration set 0 must be selected before the conversion, which works from these parameters.
  // The flag passed to convertRaw() is true for the 384x288 type alone.
  RadiometricParams p;
  radiometry::selectCalibration(p, 0);
  return radiometry::convertRaw(p, raw, type == SimCameraType::T384x288,
                                radiometry::Use::TemperatureMap);
}

SimGeometry geometry(SimCamera& camera) { return geometryOf(camera.config().type); }

struct SceneCase {
  SimCameraType type;
  float background;
  float region;
  float tolerance;  // 0: exact
};

class SimCameraScene : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SimCameraScene, OneFrameDecodesIntoExactlyTheScene) {
  const SceneCase c = GetParam();
  SimRig rig;
  ASSERT_TRUE(rig.make({c.type}));
  SimCamera& camera = rig.camera(0);
  // Covers x 3 to 12 and y 4 to 10, since the last two arguments are width and height.
  const QRect region(3, 4, 10, 7);
  // The hot spot would put a third temperature into a picture that is compared pixel by pixel with
  // two.
  camera.scene().setHotSpot(false);
  camera.scene().setBackground(c.background);
  camera.scene().setRegion(region, c.region);
  camera.setSensorTemperature(31.5f);
  // Streaming starts after the scene is complete, so the first frame can already be held to it.
  rig.send(0, "S", 4);

  DecodedFrame frame;
  ASSERT_TRUE(rig.nextFrame(0, frame));
  const SimGeometry g = geometry(camera);
  int inRegion = 0;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const float meant = region.contains(x, y) ? c.region : c.background;
      inRegion += region.contains(x, y) ? 1 : 0;
      const float read =
          linkTemperature(c.type, frame.raw[static_cast<std::size_t>(y) * g.width + x]);
      if (c.tolerance == 0.0f) {
        ASSERT_EQ(read, meant) << x << "," << y;
      } else {
        ASSERT_NEAR(read, meant, c.tolerance) << x << "," << y;
      }
    }
  }
  // 10 x 7 pixels: shows that the region lay wholly inside the picture and was really compared.
  EXPECT_EQ(inRegion, 70);
  // ThermalReader takes no sensor value from the wide format and leaves it at -1. For the other
  // types 31.5 degrees must read 30468.
  if (c.type != SimCameraType::T384x288) {
    // Hundredths above -273.18.
    EXPECT_EQ(frame.sensorValue, 27318 + 3150);
  }
}

INSTANTIATE_TEST_SUITE_P(Types, SimCameraScene,
                         ::testing::Values(SceneCase{SimCameraType::T80x60, 22.3f, 36.6f, 0.05f},
                                           SceneCase{SimCameraType::T160x120, -5.0f, 150.25f,
                                                     0.05f},
                                           // Above 18000 counts: the fourth-power form.
                                           SceneCase{SimCameraType::T160x120, 25.0f, 300.0f, 0.05f},
                                           SceneCase{SimCameraType::T384x288, 25.0f, 80.0f, 0.0f}));

class SimCameraStream : public ::testing::Test {
 protected:
  // One camera of `type`, streaming, with its first frame read into `frame`.
  SimCamera* streamingCamera(SimCameraType type) {
    // Returns null instead of asserting, because the ASSERT macros work only in functions
    // returning void. Callers must check the pointer before use.
    if (!rig.make({type}) || !rig.startStreaming(0, frame)) return nullptr;
    return &rig.camera(0);
  }
  SimRig rig;
  DecodedFrame frame;
};

TEST_F(SimCameraStream, HotSpotReadsItsTemperatureAndMoves) {
  ASSERT_TRUE(rig.make({SimCameraType::T160x120}));
  SimCamera& camera = rig.camera(0);
  camera.scene().clearRegion();
  camera.scene().setBackground(20.0f);
  camera.scene().setHotSpotTemperature(150.0f);
  const int r = camera.scene().hotSpotRadius();
  // Counts the pixels whose centre lies within the radius, the area a full disc must have: radius
  // 1 gives 5, radius 2 gives 13.
  int discArea = 0;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) discArea += dx * dx + dy * dy <= r * r ? 1 : 0;
  rig.send(0, "S", 4);

  QSet<int> centresX;
  for (int n = 0; n < 4; ++n) {
    ASSERT_TRUE(rig.nextFrame(0, frame));
    int hot = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) {
        const float t = linkTemperature(SimCameraType::T160x120, frame.raw[y * 160 + x]);
        // A pixel is either hot or background; anything between the two fails in the other branch,
        // so the disc must have a hard edge.
        if (std::fabs(t - 150.0f) < 0.05f) {
          ++hot;
          sumX += x;
          sumY += y;
        } else {
          ASSERT_NEAR(t, 20.0f, 0.05f) << x << "," << y;
        }
      }
    }
    // Equal areas mean that the disc is not clipped at the picture's edge. Being fatal, the check
    // also keeps a missing disc from causing a division by zero below.
    ASSERT_EQ(hot, discArea);
    EXPECT_EQ(sumY / hot, 60);
    centresX.insert(sumX / hot);
  }
  // The centre row stayed at 60 in each frame, so the movement has to show in x, with at least two
  // positions in four frames.
  EXPECT_GT(centresX.size(), 1);
}

TEST_F(SimCameraStream, StartsOnSAndStopsOnE) {
  ASSERT_TRUE(rig.make({SimCameraType::T80x60}));
  SimCamera& camera = rig.camera(0);
  testsupport::pump(50);
  EXPECT_TRUE(rig.peer(0).thermal.isEmpty());  // nothing before "S"

  ASSERT_TRUE(rig.startStreaming(0, frame));
  // Waits for a second frame so that "E" meets a stream that is well under way.
  ASSERT_TRUE(testsupport::waitUntil([&] { return camera.counters().framesSent >= 2; }));

  rig.send(0, "E", 4);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !camera.streaming(); }));
  testsupport::pump(50);  // what was sent before "E" lands
  rig.peer(0).clear();
  // A copy, to compare with the live counters later. "E" may cut a frame short, so the datagrams
  // can exceed five per finished frame.
  const SimCounters stopped = camera.counters();
  testsupport::pump(250);
  EXPECT_TRUE(rig.peer(0).thermal.isEmpty());
  EXPECT_EQ(camera.counters().thermalDatagramsSent, stopped.thermalDatagramsSent);
  // Every finished frame went out whole: 5 datagrams of 12 line records.
  EXPECT_GE(stopped.thermalDatagramsSent, stopped.framesSent * 5);
  EXPECT_EQ(stopped.sendFailures, 0u);
}

TEST_F(SimCameraStream, HoldMarkerAndFlameLevelAtTheirBytes) {
  SimCamera* camera = streamingCamera(SimCameraType::T160x120);
  ASSERT_NE(camera, nullptr);
  // The reader starts both fields at -1, so zero here means that the bytes were really read from
  // the frame.
  EXPECT_EQ(frame.holdByte, 0);
  EXPECT_EQ(frame.flameLevel, 0);

  camera->setHoldMarker(true);
  camera->setFlameLevel(7);
  // The change applies from the next frame start on; skip a frame in progress.
  rig.peer(0).clear();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return rig.nextFrame(0, frame) && frame.holdByte == 1 && frame.flameLevel == 7; }));
  // One more frame shows that the values persist and are not sent just once.
  ASSERT_TRUE(rig.nextFrame(0, frame));
  EXPECT_EQ(frame.holdByte, 1);
  EXPECT_EQ(frame.flameLevel, 7);

  camera->setHoldMarker(false);
  // 300 is 01 2C in hexadecimal, so both bytes of the level have to be right; 7 tested only the
  // low one.
  camera->setFlameLevel(300);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return rig.nextFrame(0, frame) && frame.holdByte == 0 && frame.flameLevel == 300; }));
}

TEST_F(SimCameraStream, SilentCameraSendsNothingUntilResumed) {
  SimCamera* camera = streamingCamera(SimCameraType::T80x60);
  ASSERT_NE(camera, nullptr);

  camera->setSilent(true);
  // Lets datagrams already under way arrive, so that clear() removes them too.
  testsupport::pump(50);
  rig.peer(0).clear();
  rig.send(0, "RI", 4);
  rig.send(0, "A", 4);
  rig.send(0, "QC00M15I", 8);
  // The last of the three commands has been counted, so a reply to any of them would be due from
  // here on.
  ASSERT_TRUE(testsupport::waitUntil([&] { return camera->commandCount("QC00M15I") == 1; }));
  const quint64 datagrams = camera->counters().datagramsSent();
  testsupport::pump(250);
  EXPECT_TRUE(rig.peer(0).thermal.isEmpty());
  EXPECT_TRUE(rig.peer(0).replies.isEmpty());
  EXPECT_EQ(camera->counters().datagramsSent(), datagrams);
  EXPECT_EQ(camera->commandCount("A"), 1);  // still counted

  camera->setSilent(false);
  rig.send(0, "A", 4);
  // The digit is left out of the comparison, so the test does not depend on whether the unanswered
  // "A" advanced it.
  EXPECT_EQ(rig.nextReply(0).left(1), "A");
  // No second "S" was sent: silence holds back the stream without ending it.
  EXPECT_TRUE(rig.nextFrame(0, frame));
}

TEST_F(SimCameraStream, CamerasOfOneAddressStreamOnTheirOwnPorts) {
  ASSERT_TRUE(rig.make({SimCameraType::T80x60, SimCameraType::T384x288}));
  rig.camera(0).scene().setBackground(30.0f);
  rig.camera(1).scene().setBackground(41.0f);
  rig.send(0, "S", 4);
  rig.send(1, "S", 4);
  DecodedFrame small, wide;
  ASSERT_TRUE(rig.nextFrame(0, small));
  ASSERT_TRUE(rig.nextFrame(1, wide));
  EXPECT_NEAR(linkTemperature(SimCameraType::T80x60, small.raw[0]), 30.0f, 0.05f);
  EXPECT_EQ(linkTemperature(SimCameraType::T384x288, wide.raw[0]), 41.0f);
  // nextFrame() takes datagrams out, and the loops below would pass without checking anything on
  // empty lists.
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return !rig.peer(0).thermal.isEmpty() && !rig.peer(1).thermal.isEmpty(); }));
  // 1968 bytes hold 12 rows of 80 pixels, so five datagrams make the 60 rows.
  for (const QByteArray& d : rig.peer(0).thermal) EXPECT_EQ(d.size(), 12 * 164);
  // 1552 bytes hold two rows of 384 pixels, so 144 datagrams make the 288 rows.
  for (const QByteArray& d : rig.peer(1).thermal) EXPECT_EQ(d.size(), 8 + 2 * 772);
  EXPECT_TRUE(rig.peer(0).visible.isEmpty());
}

}  // namespace
