#pragma once

#include <QImage>
#include <memory>
#include <opencv2/core/mat.hpp>
#include <utility>
#include <vector>

#include "monitor/CellSource.h"

// What an alarm popup shows of its camera: the picture's size, thermal or
// visible, the alarm ROI to mark, and the thermal palette.
struct PopupStyle {
  cv::Size size;
  bool visible = false;
  int roi = -1;
  int palette = 0;
  bool operator==(const PopupStyle&) const = default;
};

// A finished popup picture, made by the camera's worker and never changed
// once made, so that the popup shows it without a copy or a conversion.
struct PopupPicture {
  PopupStyle style;
  uint64_t frame = 0;
  uint64_t visibleNumber = 0;
  // The picture with the ROI and its hottest point, in the screen's 32-bit
  // format, so that showing it is a plain copy.
  QImage shown;
  // The enabled ROIs at a level (LV1 or LV2) with the value their MODE
  // reads, in ROI order: what the level alarm's banner lists.
  std::vector<std::pair<int, float>> atLevel;
};

// The pixels of a 32-bit image (Format_RGB32) as B, G, R and a fourth byte,
// shared with it.
cv::Mat bgraView(QImage& image);

// The popup picture of `source` in `style`: the thermal image scaled to the
// picture and coloured with the palette (or the visible image scaled), the
// alarm ROI's frame in red and its hottest point as a red dot in a white
// ring. Null when there is nothing to show: no link, no thermal image yet,
// or the visible picture asked for before any visible image came.
std::shared_ptr<const PopupPicture> makePopupPicture(const CellSource& source,
                                                     const PopupStyle& style);
