#include "monitor/RoiEditGeometry.h"

#include <gtest/gtest.h>

namespace {

// A 160 x 120 sensor on a 415 x 270 picture: no whole scale in either axis.
RoiEditGeometry sample() { return RoiEditGeometry{160, 120, 415, 270}; }

TEST(RoiEditGeometry, WindowToSensorRoundsHalfUpAndTruncatesTowardZero) {
  const RoiEditGeometry g = sample();
  struct Case {
    int window, sensor;
  } xs[] = {
      {10, 0},     // the origin
      {11, 0},     // 0.39 + 0.5
      {12, 1},     // 0.77 + 0.5
      {424, 160},  // the last picture column converts to W itself
      {5, -1},     // -1.93 + 0.5 truncates to -1 (a floor would give -2)
  };
  for (const Case& c : xs) EXPECT_EQ(g.sensorX(c.window), c.sensor) << c.window;
  EXPECT_EQ(g.sensorY(279), 120);  // last picture row
  EXPECT_EQ(g.sensorY(13), 1);     // 120 * 3 / 270 = 1.33 + 0.5
}

TEST(RoiEditGeometry, SensorToPictureTruncates) {
  const RoiEditGeometry g = sample();
  EXPECT_EQ(g.pictureX(0), 0);
  EXPECT_EQ(g.pictureX(1), 2);  // 2.59
  EXPECT_EQ(g.pictureX(160), 415);
  EXPECT_EQ(g.pictureX(-3), -7);  // -7.78 toward zero
  EXPECT_EQ(g.pictureY(7), 15);   // 15.75
}

TEST(RoiEditGeometry, InsideAndContainmentAreStrict) {
  const RoiEditGeometry g = sample();
  EXPECT_FALSE(g.inside(10, 100));
  EXPECT_TRUE(g.inside(11, 11));
  EXPECT_TRUE(g.inside(424, 279));
  EXPECT_FALSE(g.inside(425, 100));
  EXPECT_FALSE(g.inside(100, 280));
  // Item (10, 10)..(20, 20) covers picture 25..51 x 22..45, edges excluded.
  EXPECT_TRUE(g.inItem(10, 10, 20, 20, 26, 23));
  EXPECT_FALSE(g.inItem(10, 10, 20, 20, 25, 30));
  EXPECT_FALSE(g.inItem(10, 10, 20, 20, 30, 45));
}

TEST(RoiEditGeometry, HandlesAreSixSensorPixelsWideAndFoundInCornerOrder) {
  const RoiEditGeometry g = sample();
  // Corner (10, 10): handle x from trunc(7 * 415 / 160) = 18 to trunc(13 * 415 / 160) = 33.
  EXPECT_TRUE(g.onHandle(10, 10, 19, 20));
  EXPECT_FALSE(g.onHandle(10, 10, 18, 20));
  EXPECT_FALSE(g.onHandle(10, 10, 33, 20));
  // Item (10, 10)..(20, 40): corners 0 (10, 10), 1 (10, 40), 2 (20, 40), 3 (20, 10).
  EXPECT_EQ(g.cornerAt(10, 10, 20, 40, 25, 22), 0);
  EXPECT_EQ(g.cornerAt(10, 10, 20, 40, 25, 90), 1);
  EXPECT_EQ(g.cornerAt(10, 10, 20, 40, 52, 90), 2);
  EXPECT_EQ(g.cornerAt(10, 10, 20, 40, 52, 22), 3);
  EXPECT_EQ(g.cornerAt(10, 10, 20, 40, 38, 50), -1);
  // Overlapping handles of a narrow item: the lower corner number wins.
  EXPECT_EQ(g.cornerAt(10, 10, 12, 12, 28, 26), 0);
}

}  // namespace
