#pragma once

// One ROI of the recording on review: its settings from the recording's .ini
// and the results of the frame on show. The ROI covers columns SX to EX - 1 and
// rows SY to EY - 1; SX = EX and SY = EY is a single point.
struct ReviewRoi {
  int EX = 0;
  int EY = 0;
  int SX = 0;
  int SY = 0;
  float LV1 = 0.0f;  // warning level, degrees C
  float LV2 = 0.0f;  // danger level, degrees C
  int MODE = 0;      // 0 maximum, 1 minimum, anything else average
  int ENABLE = 0;
  float MAX = 0.0f;
  float MIN = 0.0f;
  float AVG = 0.0f;
  int MAXX = 0;
  int MAXY = 0;
  int MINX = 0;
  int MINY = 0;

  // What every open starts from; the results stay as the last frame left them.
  void reset() {
    EX = EY = SX = SY = -1;
    LV1 = 80.0f;
    LV2 = 120.0f;
    MODE = 0;
    ENABLE = 0;
  }
  // The value a trend shows for this ROI.
  float chosenValue() const { return MODE == 0 ? MAX : MODE == 1 ? MIN : AVG; }
};
