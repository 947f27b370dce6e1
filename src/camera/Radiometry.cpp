#include "camera/Radiometry.h"

#include <algorithm>
#include <cmath>

#include "platform/Saturate.h"

namespace {

// Functions of double precision applied to a single-precision argument, the
// result rounded back to single precision.
inline float expf_d(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }
inline float logf_d(float x) { return static_cast<float>(std::log(static_cast<double>(x))); }
inline float sqrtf_d(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// 8.1e9 in single precision is 8099999744.
constexpr float kBlackbodyOffset = 8.1e9f;

inline float floorIfNoNumber(float t) {
  // Catches NaN as well as values below -100.
  if (!(t >= -100.0f) || std::isinf(t)) return radiometry::kFloorTemperature;
  return t;
}

}  // namespace

namespace radiometry {

void installPlanckSet(RadiometricParams& p, bool compensated) {
  if (compensated) {
    p.R = 282000;
    p.B = 2200;
    p.F = 1.5f;
    p.O = 2713;
  } else {
    p.R = 395653;
    p.B = 1428;
    p.F = 1.0f;
    p.O = 156;
  }
}

void computeTerms(RadiometricParams& p) {
  const float R = static_cast<float>(p.R);
  const float B = static_cast<float>(p.B);
  const float O = static_cast<float>(p.O);
  const float eps = p.emissivity;
  const float tau = p.transmission;
  const float tr = p.reflectedTemperature + 273.0f;
  const float ta = p.atmosphericTemperature + 273.0f;
  p.reflectedTerm = (R / (expf_d(B / tr) - 1.0f) + O) * ((1.0f - eps) / eps);
  p.atmosphericTerm = (R / (expf_d(B / ta) - 1.0f) + O) * ((1.0f - tau) / (tau * eps));
}

float usableFraction(float value) {
  if (std::isnan(value)) return 0.98f;
  return std::clamp(value, 0.01f, 1.0f);
}

void selectCalibration(RadiometricParams& p, int compensation) {
  installPlanckSet(p, compensation != 0);
  computeTerms(p);
}

float convertRaw(RadiometricParams& p, int raw, bool wide384, Use use) {
  int v = raw;
  const bool low = v <= kLowRangeMaxRaw;
  if (low && p.compensation && p.referenceTemperature != 0.0f && p.sensorTemperature >= 0.0f &&
      p.sensorTemperature <= 60.0f) {
    const int scaled = static_cast<int>(static_cast<float>(v) * p.gain + p.rawOffset);
    v = static_cast<int>(static_cast<float>(scaled) +
                         (p.referenceTemperature - p.sensorTemperature) * 36.7f);
  }
  p.highRange = low ? 0 : 1;
  float t;
  if (wide384) {
    t = static_cast<float>(v / 10);
  } else {
    t = RawToTemperature(static_cast<float>(v), p.reflectedTerm, p.atmosphericTerm, p.R, p.B, p.F,
                         p.O, p.transmission, p.emissivity, p.highRange);
  }
  if (p.compensation && low && (use == Use::FrameExtremes || !wide384)) t = t - 100.0f;
  return t + p.temperatureOffset;
}

int manualRangeRaw(const RadiometricParams& p, float temperature, bool wide384) {
  if (!wide384)
    return TemperatureToRaw(temperature, p.reflectedTerm, p.atmosphericTerm, p.R, p.B, p.F, p.O,
                            p.transmission, p.emissivity, p.highRange);
  // The forward conversion (integer tenths, drift, offset) rises with the
  // count, so the first count that reaches the temperature is found by
  // halving. A sensor count is never below 0; the top bound holds every
  // limit up to 10000 degrees at any sane drift gain, and floats stay exact
  // on it.
  RadiometricParams q = p;  // convertRaw notes the range it used
  auto reaches = [&q, temperature](int raw) {
    return convertRaw(q, raw, true, Use::TemperatureMap) >= temperature;
  };
  int below = 0;     // the answer is above this count ...
  int at = 1 << 24;  // ... and at most this one
  if (reaches(below)) return below;
  if (!reaches(at)) return at;
  while (at - below > 1) {
    const int mid = below + (at - below) / 2;
    (reaches(mid) ? at : below) = mid;
  }
  return at;
}

}  // namespace radiometry

float RawToTemperature(float raw, float reflectedTerm, float atmosphericTerm, int R, int B, float F,
                       int O, float tau, float eps, int high) {
  if (high == 0) {
    const float x = raw / (tau * eps) - reflectedTerm - atmosphericTerm - static_cast<float>(O);
    const float t = static_cast<float>(B) / logf_d(static_cast<float>(R) / x + F) - 273.0f;
    return floorIfNoNumber(t);
  }
  const float m = raw / 100.0f;
  const double m2 = static_cast<double>(m) * static_cast<double>(m);
  const double m4 = m2 * m2;
  const float k = (1.0f - eps) * kBlackbodyOffset;
  const double t = std::sqrt(std::sqrt((m4 - static_cast<double>(k)) / static_cast<double>(eps))) -
                   273.1499938964844;
  return floorIfNoNumber(static_cast<float>(t));
}

int TemperatureToRaw(float temperature, float reflectedTerm, float atmosphericTerm, int, int,
                     float, int, float tau, float eps, int high) {
  if (high == 0) {
    const float planck = 395653.0f / (expf_d(1428.0f / (temperature + 273.0f)) - 1.0f);
    return saturatingCast<int>((planck + 156.0f + reflectedTerm + atmosphericTerm) * (tau * eps));
  }
  const float x = temperature + 273.15f;
  const double x2 = static_cast<double>(x) * static_cast<double>(x);
  const double x4 = x2 * x2;
  const float sum = static_cast<float>(static_cast<double>(eps) * x4 +
                                       static_cast<double>((1.0f - eps) * kBlackbodyOffset));
  return saturatingCast<int>(100.0f * sqrtf_d(sqrtf_d(sum)));
}
