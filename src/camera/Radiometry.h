#pragma once

#include <cstdint>

// Raw sensor counts to degrees Celsius, and back.
//
// The arithmetic is single precision with exp, log and square roots taken in
// double precision of a single-precision argument, exactly as the cameras'
// calibration was fitted: the digits that operators compare against depend on
// it, so nothing here may be reordered or contracted.

// The camera's radiometric parameters. One copy lives in each camera link and
// is read and written under that camera's lock.
struct RadiometricParams {
  float emissivity = 0.98f;
  float transmission = 0.98f;
  float atmosphericTemperature = 27.0f;
  float reflectedTemperature = 27.0f;
  int R = 395653;
  int B = 1428;
  float F = 1.0f;
  int O = 156;
  float reflectedTerm = 0.0f;
  float atmosphericTerm = 0.0f;
  int compensation = 0;
  float gain = 1.0f;
  float rawOffset = 0.0f;
  float referenceTemperature = 30.0f;
  float sensorTemperature = 30.0f;
  float temperatureOffset = 0.0f;  // degrees added to every temperature
  int highRange = 0;               // range of the last value converted
  int holdCounter = 0;             // frames left before temperatures resume
};

namespace radiometry {

// Below this many counts (inclusive) a value is in the low (Planck) range.
constexpr int kLowRangeMaxRaw = 18000;
// Results below -100 degrees, and conversions that give no number, read as this.
constexpr float kFloorTemperature = -99.0f;

// The two Planck sets.
void installPlanckSet(RadiometricParams& p, bool compensated);
// Recomputes the reflected and atmospheric terms from R, B, O, emissivity and
// transmission at the fixed 27 degree atmosphere.
void computeTerms(RadiometricParams& p);
// Installs the set for `compensation` and recomputes the terms.
void selectCalibration(RadiometricParams& p, int compensation);
// Emissivity and transmission as the conversions can use them: a fraction in
// [0.01, 1]; a value outside is held to the nearer end, and no number at all
// gives the default 0.98. At 0 the terms divide by zero and every
// temperature and range limit stops being a number.
float usableFraction(float value);

}  // namespace radiometry

// Planck (low) or fourth-power (high) form. Never returns NaN or infinity: a
// value that has no temperature gives the floor value -99.
float RawToTemperature(float raw, float reflectedTerm, float atmosphericTerm, int R, int B, float F,
                       int O, float tau, float eps, int high);

// The inverse, always with the standard constants (R, B, F and O are ignored).
// A temperature without a count (out of the sensor's reach, or no number)
// gives the nearest int limit, or 0 for no number at all.
int TemperatureToRaw(float temperature, float reflectedTerm, float atmosphericTerm, int R, int B,
                     float F, int O, float tau, float eps, int high);

namespace radiometry {

// Which temperatures a conversion is for: the frame's extremes subtract the
// compensation's 100 degrees for every camera, the temperature map not for
// 384x288 cameras.
enum class Use { FrameExtremes, TemperatureMap };

// One raw count to degrees, with compensation, the 384x288 rule and the
// temperature offset. Sets p.highRange to the range of `raw`.
float convertRaw(RadiometricParams& p, int raw, bool wide384, Use use);

// The raw count of a manual range limit: what the automatic-gain image scales
// the raw counts against. Other cameras take the standard inverse
// (TemperatureToRaw at p.highRange). A 384x288 camera's counts are tenths of
// a degree, nothing like the Planck counts that inverse gives, so there the
// limit is the inverse of the conversion its temperature map uses: the
// smallest count that convertRaw(p, count, true, Use::TemperatureMap) turns
// into `temperature` or more (drift and temperature offset included).
int manualRangeRaw(const RadiometricParams& p, float temperature, bool wide384);

}  // namespace radiometry
