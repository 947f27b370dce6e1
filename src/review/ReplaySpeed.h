#pragma once

// The four replay speeds: each is a playback period (also the timer period).
enum class ReplaySpeed { Half, Normal, Double, Quadruple };

namespace replayspeed {

inline int periodMs(ReplaySpeed speed) {
  switch (speed) {
    case ReplaySpeed::Half: return 132;
    case ReplaySpeed::Normal: return 99;
    case ReplaySpeed::Double: return 66;
    case ReplaySpeed::Quadruple: return 33;
  }
  return 99;
}

// Days of chart time per millisecond of one step at `periodMs`: a step spans
// 60.48 ms x (period + 20) / period of chart time.
inline double chartFactor(int periodMs) { return 7.0e-7 / periodMs; }

}  // namespace replayspeed
