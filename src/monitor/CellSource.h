#pragma once

#include <array>
#include <cstdint>
#include <opencv2/core/mat.hpp>

#include "camera/CDlgLive.h"
#include "camera/MaskRect.h"
#include "camera/RoiSetting.h"

// The unit's settings that choose how its cells look. The window thread owns
// them (the set-up window changes them there), so it reads them and hands
// them to the worker that draws the cells.
struct CellLook {
  int optionA = 0;  // the grid's display mode (OPTION_A or OPTION_A2)
  int palette = 0;
  int optionM = 0;
  int optionLV = 0;
  int autoRange = 1;
  float manualL = 0.0f;
  float manualH = 0.0f;
  bool operator==(const CellLook&) const = default;
};

// What one cell drawing needs of a camera unit and its link, copied in one
// short hold of the camera lock so that all the drawing happens outside it.
struct CellSource {
  int camera = -1;
  bool hasLink = false;
  uint64_t frame = 0;          // the unit's frame number
  uint64_t visibleNumber = 0;  // the last visible image the unit took
  int dual = 0;                // DUAL

  cv::Mat thermal;  // 8-bit automatic-gain image (own copy)
  cv::Mat visible;  // BGR visible frame (own copy); empty when none or not needed
  int visibleWidth = 0;

  CellLook look;  // its optionA: the display mode after the DUAL rule
  int alarmLevel = 0;
  bool eventRec = false;
  bool alwaysRec = false;
  bool userRec = false;
  bool lightOn = false;
  int watchdog = 0;

  int sensorWidth = 0;
  int sensorHeight = 0;
  float frameMax = 0.0f;
  float frameMin = 0.0f;
  int dx = 0, dy = 0, dsize = 0;  // visible alignment

  std::array<MaskRect, kMaskSlots> masks{};
  std::array<int, kMaskSlots> maskEnable{};
  std::array<RoiSetting, kRoiSlots> rois{};
  std::array<float, kRoiSlots> roiMax{}, roiMin{}, roiAvg{};
  std::array<PixelPos, kRoiSlots> roiMaxPos{}, roiMinPos{};

  // Link diagnostics.
  int keepAliveCount = 0;
  int aliveReplyCount = 0;
  int lastAliveDigit = 0;
  std::uint64_t framesCompleted = 0;
  std::uint64_t framesDropped = 0;

  bool isRecording() const { return eventRec || alwaysRec || userRec; }
};

// UI thread.
CellLook cellLookOf(const CDlgLive& unit, int displayMode);
void applyLook(CellSource& source, const CellLook& look);

// The part of the copy that the unit's worker and link write: images,
// results, records and link counters, in one hold of the unit's lock. The
// visible image is copied only when `wantVisible`. Any thread.
void copyCellFrame(CDlgLive& unit, bool wantVisible, CellSource& source);

// Whether two copies draw the same cell, apart from the pixels of their
// images (which the frame and visible numbers stand for).
bool sameDrawing(const CellSource& a, const CellSource& b);

// Copies what a grid cell draws from the unit, holding its lock only for the
// copy. `displayMode` is the unit's mode for this grid (OPTION_A or OPTION_A2);
// when DUAL is 0 a mode of 1 or 2 is set back to 0 in the unit (memory only),
// and the copy keeps the mode the pass started with so that the visible image
// is still shown once. An alignment with any value above 1000 is reset in the
// link. UI thread.
CellSource copyCellSource(CDlgLive& unit, int& displayMode);

// The value ROI k is judged by: its maximum (mode 0), minimum (1) or average.
float roiValueByMode(const CellSource& source, int k);
