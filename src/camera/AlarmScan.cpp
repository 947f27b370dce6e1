/*
 * Judges the ROI slots first, then lets the flame state silence or replace their result, so in
 * mode 1 a flame overrides even danger.
 */
#include "camera/AlarmScan.h"

namespace alarmscan {

Result Scan(const Input& in) {
  Result r;
  for (int k = 0; k < kRoiSlots; ++k) {
    const RoiSetting& roi = in.rois[k];
    if (roi.ENABLE == 0) continue;
    if (in.counted && !in.counted[k]) continue;
    const float x = roi.MODE == 0 ? in.maxima[k] : roi.MODE == 1 ? in.minima[k] : in.averages[k];
    if (x >= roi.LV2) {
      r = Result{2, true, k, x};
      break;
    }
    if (x >= roi.LV1) r = Result{1, true, k, x};
    if (in.deltaUse && x > in.references[k] + in.allowance) {
      r = Result{3, true, k, x};
      break;
    }
  }
  if (in.flameMode == 2 || in.flameMode == 3) {
    // Only the level drops: named, roi and temperature still describe the silenced alarm.
    if (!in.flameOn) r.level = 0;
  } else if (in.flameMode == 1 && in.flameOn) {
    r = Result{4, true, 0, 0.0f};
  }
  return r;
}

}  // namespace alarmscan
