#pragma once

#include <opencv2/core/mat.hpp>

#include "monitor/CellSource.h"

class RoiEditor;

// The set-up window's overlays on its display image (BGR, the picture's size):
// masks with the masked pixels darkened, ROIs with their labels and markers,
// the selected item's corner handles, the item being drawn and the
// temperature under the cursor. Drawn from a copy of the camera's tables
// (copyCellSource) outside the camera lock. UI thread (labels need fonts).
namespace roioverlay {

// Mask outlines (the selected one white, with handles while edited, in MASK
// mode; the others grey), then every pixel that `maskImage` (one channel,
// sensor size, non-zero where masked) covers, once resized to the picture,
// lowered by 40 in each channel. An empty mask image darkens nothing.
void DrawMasks(cv::Mat& display, const CellSource& source, const cv::Mat& maskImage,
               const RoiEditor& editor, bool maskMode);

// The cursor temperature, then each enabled ROI: the selected one red (with
// handles while edited) in ROI mode, the others yellow; extreme markers,
// number and results with OPTION_M; number and levels with OPTION_LV.
void DrawRois(cv::Mat& display, const CellSource& source, const RoiEditor& editor, bool maskMode);

}  // namespace roioverlay
