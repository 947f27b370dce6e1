#pragma once

// The camera's alarm popup as the unit sees it. The popup is a window of the
// monitoring views; the application makes it and hands it to the unit, which
// owns it from then on. UI thread only.
//
// What the popup does to the unit: its close box calls
// CDlgLive::OnPopupClosed (the popup comes back after REALARM more seconds of
// the alarm, the sound starts at once, the next SMS may go); hiding it
// otherwise clears the unit's popup shown flag and popup count, and
// destroying it clears those and the view's SMS-sent flag.
class AlarmPopupHandle {
 public:
  virtual ~AlarmPopupHandle() = default;
  // The unit tick raises the popup for an alarm: camera index, the ROI (0 to
  // 19) and temperature that raised it, and its kind (the alarm level then,
  // 1 to 4). The popup takes them and shows itself; the unit has already set
  // its popup shown flag.
  virtual void Raise(int cameraIndex, int roi, float temperature, int kind) = 0;
};
