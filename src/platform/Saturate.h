#pragma once

#include <cmath>
#include <limits>

// Floating point to integer for values that come from outside (replies,
// settings files, recordings): out of range they stop at the type's limits
// instead of being undefined, and NaN gives 0. In range the result is the
// plain truncation, as a cast gives.
template <typename Int>
Int saturatingCast(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kLow = static_cast<double>(std::numeric_limits<Int>::min());
  // The largest double below 2^bits: the maximum itself may round up past it.
  constexpr double kHigh = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
  if (v <= kLow) return std::numeric_limits<Int>::min();
  if (v >= kHigh) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}
