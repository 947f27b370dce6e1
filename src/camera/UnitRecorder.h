#pragma once

class CDlgLive;

// The recordings of one camera unit: called by the unit's worker once per pass,
// under the unit's lock, after the ROI statistics and the alarm decision.
// Implementations write what they can and skip what fails; nothing throws out.
class UnitRecorder {
 public:
  virtual ~UnitRecorder() = default;
  // The event recording step, on every pass while the alarm is active.
  virtual void RecordEvent(CDlgLive& unit, int alarmLevel) = 0;
  // Continuous recording (never called for mirror units).
  virtual void RecordAlways(CDlgLive& unit) = 0;
  // The operator's recording from the set-up window.
  virtual void RecordUser(CDlgLive& unit) = 0;
};
