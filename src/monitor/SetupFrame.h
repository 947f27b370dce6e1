#pragma once

#include <opencv2/core/mat.hpp>

#include "monitor/CellSource.h"

class CDlgLive;

// What one redraw pass of the set-up window needs of its camera, copied in
// two short holds of the camera lock (the cell, then the mask image) so that
// all the drawing happens outside it: the cell's copy (images, display settings, ROI and mask tables with
// their results, alignment, recording flags) plus the mask image.
struct SetupFrame {
  CellSource cell;
  cv::Mat mask;  // non-zero where a mask covers the pixel (sensor size); own copy
};

// `displayMode` is the window's mode (OPTION_A or OPTION_A2); any value but 0
// and 1 is drawn as 2, and the unit's field is never changed here. An
// alignment value above 1000 resets all three in the link. UI thread.
SetupFrame copySetupFrame(CDlgLive& unit, int displayMode);
