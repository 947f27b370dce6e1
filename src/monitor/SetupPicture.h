#pragma once

#include <opencv2/core.hpp>

#include "monitor/SetupFrame.h"

// The set-up window's picture and colour bar, drawn into OpenCV images (BGR).
// UI thread (the bar's labels need the GUI application's fonts).
namespace setuppicture {

// The visible image moved by the camera's alignment: enlarged to
// (w + dsize) x (h + dsize), then the w x h window from (dx, dy) of it, black
// where the window leaves the enlarged image. An enlargement that leaves no
// image (w + dsize or h + dsize at or below 0) gives an all-black picture.
cv::Mat alignVisible(const cv::Mat& visible, int dx, int dy, int dsize);

// The camera's picture for its display mode, resized (bilinear) into
// `display`, whose size it keeps: 0 the palette image, 1 the aligned visible
// image, 2 (any other) the fusion; 1 and 2 fall back to the coloured thermal
// image without a visible image. False, with `display` untouched, without a
// link or an 8-bit thermal image.
bool renderPicture(const SetupFrame& frame, cv::Mat& display);

// Label colours (blue, green, red) of the bar's top, middle and bottom
// temperatures: dark on the light end of the grey palettes, light on the dark.
struct BarLabelColours {
  cv::Scalar top, middle, bottom;
};
BarLabelColours barLabelColours(int palette);

// The gradient (2 x 256) stretched into `grey` and coloured into `colour`
// (both the bar's size), hottest at the top; with a thermal image, the three
// temperatures: the frame's extremes while the range is automatic, the manual
// limits otherwise.
void drawColourBar(const cv::Mat& gradient, cv::Mat& grey, cv::Mat& colour,
                   const CellSource& source);

// Row i holds 255 - i in both columns.
cv::Mat makeGradient();

}  // namespace setuppicture
