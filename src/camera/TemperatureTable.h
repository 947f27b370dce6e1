#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/Radiometry.h"

// Per-camera lookup table for the temperature map: the same digits as
// radiometry::convertRaw(..., Use::TemperatureMap) at a few tenths of a
// nanosecond a pixel instead of a logarithm each.
//
// What is tabulated is only what stays put from frame to frame:
//  - low range: the final temperature over the value after drift, v', so
//    that the sensor temperature, which comes with every frame, changes
//    nothing in the table (the drift itself is two float steps per pixel);
//  - high range: the final temperature over the raw count (never drifted).
// The table depends on R, B, F, O, both terms, emissivity, transmission,
// compensation, temperature offset and the 384x288 rule; gain, raw offset,
// reference and sensor temperature only move the index. Values outside the
// tabulated domains fall back to the formula. About 290 KiB; a build costs a
// few milliseconds.
//
// Cameras with the same parameters share one table (built once, read-only):
// 200 cameras linked at once would otherwise build 200 equal tables in the
// same moment.
//
// Not thread-safe: one owner (the unit worker) uses it under the camera's lock,
// as it does the parameters. The shared tables behind it are.
class TemperatureTable {
 public:
  // Tabulated post-drift values of the low range: the sensor's counts plus
  // the widest drift a 0..60 degree sensor gives.
  static constexpr int kLowMin = -4096;
  static constexpr int kLowMax = 22527;
  // Tabulated raw counts of the high range: the rest of the 16-bit count.
  static constexpr int kHighMin = radiometry::kLowRangeMaxRaw + 1;
  static constexpr int kHighMax = 65535;

  // Makes the table match `p` and the 384x288 rule; rebuilds only when one of
  // the parameters that enter it changed. Returns true when it rebuilt.
  bool prepare(const RadiometricParams& p, bool wide384);

  // Converts `count` raw counts as convertRaw(p, raw, wide384, TemperatureMap)
  // would, preparing the table first. Leaves p.highRange at the range of the
  // last value (unchanged when count is 0).
  void convert(RadiometricParams& p, bool wide384, const int32_t* raw, float* out,
               std::size_t count);

  // Whether the eight-wide path may be used where the processor has it (on by
  // default); tests switch it off to check the four-wide path as well.
  static void allowAvx2(bool allowed);

  // Number of rebuilds so far; for tests and diagnostics.
  unsigned rebuildCount() const { return rebuilds_; }

 private:
  // The parameters that enter the table, floats by their bits so that a NaN
  // parameter does not force a rebuild every frame.
  struct Key {
    int R = 0, B = 0, O = 0, compensation = 0;
    uint32_t F = 0, reflectedTerm = 0, atmosphericTerm = 0, emissivity = 0, transmission = 0,
             temperatureOffset = 0;
    bool wide384 = false;
    bool operator==(const Key&) const = default;
  };
  using Values = std::shared_ptr<const std::vector<float>>;
  static Key keyOf(const RadiometricParams& p, bool wide384);
  // The shared table for `key` (made from `p`), built on the first request;
  // a request for a table being built waits for it.
  static Values sharedValues(const Key& key, const RadiometricParams& p, bool wide384);
  static std::vector<float> build(const RadiometricParams& p, bool wide384);

  Key key_;
  bool built_ = false;
  unsigned rebuilds_ = 0;
  // Low range over v' first, high range over the raw count after it.
  Values values_;
};

// The temperature map of one frame through the camera's table: nothing while
// p.holdCounter > 0; otherwise every pixel of rawMap (width x height, row by
// row) into the same place of map, exactly as convertRaw(p, raw, wide384,
// Use::TemperatureMap), and p.highRange at the range of the last pixel. The
// 384x288 rule applies when the frame is 384 x 288. Rebuilds the table first
// when its parameters changed. Call under the camera's lock.
void ComputeTemperatureMapFast(RadiometricParams& p, TemperatureTable& table, const int32_t* rawMap,
                               float* map, int width, int height);
