/*
 * Checks the conversion between raw counts and degrees in both directions, for wide cameras and
 * the others, against fixed numbers and against the code's own inverse. A test fills a
 * RadiometricParams, lets selectCalibration load one of two constant sets, then hands it to
 * convertRaw or manualRangeRaw. convertRaw also writes to the parameters: it records in highRange
 * which form it used, so the looped cases start from new parameters instead of sharing one object.
 */
#include "camera/Radiometry.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

RadiometricParams standard() {
  RadiometricParams p;
  radiometry::selectCalibration(p, 0);
  return p;
}

// Takes the parameters by non-const reference because convertRaw updates highRange, which the
// caller may check afterwards.
float toT(RadiometricParams& p, int raw) {
  return radiometry::convertRaw(p, raw, false, radiometry::Use::TemperatureMap);
}

}  // namespace

TEST(Radiometry, TermsOfTheTwoPlanckSets) {
  // Selecting a set also recomputes both terms, so going from set 0 to set 1 must replace them. In
  // either pair the reflected term is 0.98 of the atmospheric one: 74.43 x 0.98 = 72.94 and 60.34
  // x 0.98 = 59.13.
  RadiometricParams p = standard();
  EXPECT_NEAR(p.reflectedTerm, 72.94, 0.005);
  EXPECT_NEAR(p.atmosphericTerm, 74.43, 0.005);
  radiometry::selectCalibration(p, 1);
  EXPECT_EQ(p.R, 282000);
  EXPECT_EQ(p.O, 2713);
  EXPECT_NEAR(p.reflectedTerm, 59.13, 0.005);
  EXPECT_NEAR(p.atmosphericTerm, 60.34, 0.005);
}

TEST(Radiometry, RawToTemperatureStandardSet) {
  // 18000 is the last count converted by the low-range form and 18001 the first by the high-range
  // form, so a single count moves the result from 185.92 to -99.65 degrees. 30000 stands for 300
  // K: 300 - 273.15 = 26.85.
  struct Case {
    int raw;
    float degrees;
    float tolerance;
    int high;
  } cases[] = {
      {4000, 34.81f, 0.005f, 0},   {3000, 15.44f, 0.005f, 0},  {18000, 185.92f, 0.005f, 0},
      {18001, -99.65f, 0.005f, 1}, {30000, 26.85f, 0.0001f, 1}, {1000, -45.84f, 0.005f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    RadiometricParams p = standard();
    EXPECT_NEAR(toT(p, c.raw), c.degrees, c.tolerance);
    EXPECT_EQ(p.highRange, c.high);
  }
}

TEST(Radiometry, ValuesWithoutATemperatureGiveTheFloor) {
  // Far below the scene range the Planck form has no logarithm (R / x + F <= 0)
  // or gives less than -100: both read as -99, never NaN.
  for (int raw : {0, 1, 100, 200, 250, 291, 292, 300, 400}) {
    SCOPED_TRACE(raw);
    RadiometricParams p = standard();
    const float t = toT(p, raw);
    EXPECT_FALSE(std::isnan(t));
    EXPECT_GE(t, -100.0f);
  }
  RadiometricParams p = standard();
  EXPECT_EQ(toT(p, 0), -99.0f);
  // The fourth-power form below its offset has no root either.
  EXPECT_EQ(RawToTemperature(100.0f, 0, 0, 0, 0, 0, 0, 0.98f, 0.98f, 1), -99.0f);
}

TEST(Radiometry, TemperatureToRawInBothForms) {
  RadiometricParams p = standard();
  // The last argument picks the form. 10 degrees is count 2752 in the low range but 28351 in the
  // high one, so the flag has to match the range the camera is working in.
  auto inv = [&](float t, int high) {
    return TemperatureToRaw(t, p.reflectedTerm, p.atmosphericTerm, p.R, p.B, p.F, p.O,
                            p.transmission, p.emissivity, high);
  };
  EXPECT_EQ(inv(10.0f, 0), 2752);
  EXPECT_EQ(inv(70.0f, 0), 6296);
  EXPECT_EQ(inv(10.0f, 1), 28351);
}

TEST(Radiometry, CompensationWithReferenceZeroSubtractsOnlyTheHundred) {
  RadiometricParams p;
  p.compensation = 1;
  p.referenceTemperature = 0.0f;
  radiometry::selectCalibration(p, 1);
  EXPECT_NEAR(toT(p, 4000), 37.30f, 0.005f);
}

TEST(Radiometry, CompensationDriftUsesGainOffsetAndSensorTemperature) {
  RadiometricParams p;
  p.compensation = 1;
  radiometry::selectCalibration(p, 1);
  p.gain = 1.0f;
  p.rawOffset = 0.0f;
  p.referenceTemperature = 31.0f;
  p.sensorTemperature = 30.0f;  // one degree of drift is 36.7 counts: 4000 -> 4036
  // q is the same set with the drift switched off, which turns the expected shift into a plain
  // count. A reference above the sensor temperature raises the count, and the .7 of 4036.7 is
  // dropped before the conversion.
  RadiometricParams q = p;
  q.referenceTemperature = 0.0f;  // no drift applied
  EXPECT_FLOAT_EQ(toT(p, 4000), toT(q, 4036));
  // Without the 0..60 limit, 31 - 61 = -30 degrees would move the count by about -1101.
  p.sensorTemperature = 61.0f;  // outside 0..60: no drift
  EXPECT_FLOAT_EQ(toT(p, 4000), toT(q, 4000));
}

TEST(Radiometry, WideCameraRuleAndOffset) {
  RadiometricParams p = standard();
  // A wide camera's count is in tenths of a degree, cut to whole degrees: 253 and 259 both give
  // 25. The offset is added after the cut, so its half degree survives as 26.5.
  EXPECT_EQ(radiometry::convertRaw(p, 253, true, radiometry::Use::TemperatureMap), 25.0f);
  EXPECT_EQ(radiometry::convertRaw(p, 259, true, radiometry::Use::TemperatureMap), 25.0f);
  p.temperatureOffset = 1.5f;
  EXPECT_EQ(radiometry::convertRaw(p, 259, true, radiometry::Use::TemperatureMap), 26.5f);
  RadiometricParams q = standard();
  EXPECT_FLOAT_EQ(toT(p, 4000), toT(q, 4000) + 1.5f);

  // With compensation on, a wide camera's extremes are 100 degrees below its map.
  RadiometricParams c;
  c.compensation = 1;
  c.referenceTemperature = 0.0f;
  radiometry::selectCalibration(c, 1);
  const float map = radiometry::convertRaw(c, 3000, true, radiometry::Use::TemperatureMap);
  const float ext = radiometry::convertRaw(c, 3000, true, radiometry::Use::FrameExtremes);
  EXPECT_EQ(map, 300.0f);
  EXPECT_EQ(ext, 200.0f);
}

TEST(Radiometry, ManualRangeRawOfAWideCameraInvertsItsOwnConversion) {
  // The sensor's whole 16-bit count, with and without the drift of the
  // compensated low range, and with a temperature offset.
  struct Case {
    const char* name;
    int compensation;
    float gain, rawOffset, sensorT, offset;
  } cases[] = {
      {"plain", 0, 1.0f, 0.0f, 30.0f, 0.0f},
      {"offset", 0, 1.0f, 0.0f, 30.0f, 1.5f},
      {"drift", 1, 1.1f, -40.0f, 25.0f, 0.0f},
      {"drift and offset", 1, 0.9f, 12.0f, 41.0f, -2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RadiometricParams p = standard();
    p.compensation = c.compensation;
    p.gain = c.gain;
    p.rawOffset = c.rawOffset;
    p.sensorTemperature = c.sensorT;
    p.temperatureOffset = c.offset;
    int failures = 0;
    // A systematic error would fail for thousands of counts, so the sweep stops after about five
    // reports.
    for (int raw = 0; raw <= 65535 && failures < 5; ++raw) {
      const float t = radiometry::convertRaw(p, raw, true, radiometry::Use::TemperatureMap);
      const int back = radiometry::manualRangeRaw(p, t, true);
      const float again = radiometry::convertRaw(p, back, true, radiometry::Use::TemperatureMap);
      // Exact comparison is intended: a limit has to reproduce the very float it came from. In the
      // plain case count 253 gives 25 degrees, the limit is 250, and 250 gives 25 again.
      if (again != t) {
        ADD_FAILURE() << "raw " << raw << " gives " << t << ", its limit " << back << " gives "
                      << again;
        ++failures;
      }
      // Without drift the limit is the first count of that temperature (the
      // sensor has no count below 0).
      if (c.compensation == 0 && (back > raw || raw - back >= 10 || back < 0)) {
        ADD_FAILURE() << "raw " << raw << " gives limit " << back;
        ++failures;
      }
    }
  }
  // 20 and 60 degrees are the counts 200 and 600, 1.5 degrees of offset lower 15 counts.
  RadiometricParams p = standard();
  EXPECT_EQ(radiometry::manualRangeRaw(p, 20.0f, true), 200);
  EXPECT_EQ(radiometry::manualRangeRaw(p, 60.0f, true), 600);
  // The limit is rounded up to the first whole degree that reaches it: counts 590 to 599 read 59,
  // which is below 59.5, so the answer is 600.
  EXPECT_EQ(radiometry::manualRangeRaw(p, 59.5f, true), 600);
  p.temperatureOffset = 1.5f;
  EXPECT_EQ(radiometry::manualRangeRaw(p, 21.5f, true), 200);
  // The result is not capped at the 16-bit count: 10000 - 1.5 = 9998.5 goes up to 9999 degrees,
  // which is count 99990.
  EXPECT_EQ(radiometry::manualRangeRaw(p, 10000.0f, true), 99990);
}

TEST(Radiometry, ManualRangeRawOfOtherCamerasIsTheStandardInverse) {
  RadiometricParams p = standard();
  for (int high : {0, 1}) {
    // No conversion runs here, so highRange is set by hand; manualRangeRaw must take the form from
    // it.
    p.highRange = high;
    for (float t : {-20.0f, 10.0f, 70.0f, 600.0f})
      EXPECT_EQ(radiometry::manualRangeRaw(p, t, false),
                TemperatureToRaw(t, p.reflectedTerm, p.atmosphericTerm, p.R, p.B, p.F, p.O,
                                 p.transmission, p.emissivity, high));
  }
  p.highRange = 0;
  EXPECT_EQ(radiometry::manualRangeRaw(p, 10.0f, false), 2752);
}
