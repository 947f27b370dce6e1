#pragma once

#include <algorithm>
#include <climits>

#include "camera/RoiSetting.h"

// The level scan of a camera's alarm decision, on plain arrays.
namespace alarmscan {

struct Input {
  const RoiSetting* rois = nullptr;  // kRoiSlots slots
  const float* maxima = nullptr;
  const float* minima = nullptr;
  const float* averages = nullptr;
  const bool* counted = nullptr;      // per slot: the ROI has a result; null: all have
  const float* references = nullptr;  // delta-T references (200.0: none)
  float allowance = 10.0f;
  bool deltaUse = false;
  int flameMode = 0;  // 0 none, 1 flame alarm, 2 (or 3) temperature alarms gated by the flame
  bool flameOn = false;
};

struct Result {
  int level = 0;       // 0 none, 1 warning, 2 danger, 3 delta T, 4 flame
  bool named = false;  // roi and temperature are set
  int roi = 0;
  float temperature = 0.0f;
};

// Per enabled slot in order: the watched value (maximum for MODE 0, minimum
// for 1, average otherwise) at or above LV2 is danger and ends the scan; at or
// above LV1 a warning (a later warning takes over); with delta T on, above
// reference + allowance is delta T and ends the scan. Then the flame mode.
// Slots without a result are passed over.
Result Scan(const Input& in);

// The alarm timing the settings window allows. A settings file may hold any
// value; the uses below stay sound for all of them.
constexpr int kMaxDelaySeconds = 10;
constexpr int kMinRealarmSeconds = 60;
inline bool DelayAllowed(int delaySeconds) {
  return delaySeconds >= 0 && delaySeconds <= kMaxDelaySeconds;
}

// Consecutive alarming passes before the alarm becomes active: DELAY x 10,
// or 5 when DELAY is 0 or below. Held under INT_MAX, as the pass count stops
// one past it.
inline int DelayLimit(int delaySeconds) {
  if (delaySeconds <= 0) return 5;
  return static_cast<int>(std::min<long long>(delaySeconds * 10LL, INT_MAX - 1));
}

}  // namespace alarmscan
