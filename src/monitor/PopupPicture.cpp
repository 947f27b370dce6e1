/*
 * Turns one camera reading into a finished popup picture. makePopupPicture scales the chosen
 * image, colours a thermal one, converts the result into a QImage's own buffer through bgraView
 * and lets markRoi draw there. The marks come last, so neither scaling nor palette alters them.
 * Levels are read for each enabled ROI, whichever one the style marks.
 */
#include "monitor/PopupPicture.h"

#include <opencv2/imgproc.hpp>

#include "camera/ImageScale.h"
#include "camera/Palette.h"

namespace {

// Marks drawn on a 32-bit picture keep its fourth byte at 255, as the
// format asks.
void markRoi(cv::Mat& colour, const CellSource& s, int roi) {
  if (roi < 0 || roi >= kRoiSlots || s.sensorWidth <= 0 || s.sensorHeight <= 0) return;
  const int w = colour.cols, h = colour.rows;
  const RoiSetting& r = s.rois[roi];
  const cv::Point p1(scaleToImage(w, r.SX, s.sensorWidth), scaleToImage(h, r.SY, s.sensorHeight));
  const cv::Point p2(scaleToImage(w, r.EX, s.sensorWidth), scaleToImage(h, r.EY, s.sensorHeight));
  const cv::Scalar red(0, 0, 255, 255);
  cv::line(colour, p1, {p1.x, p2.y}, red, 1, cv::LINE_8);
  cv::line(colour, {p1.x, p2.y}, p2, red, 1, cv::LINE_8);
  cv::line(colour, p2, {p2.x, p1.y}, red, 1, cv::LINE_8);
  cv::line(colour, {p2.x, p1.y}, p1, red, 1, cv::LINE_8);
  const cv::Point hot(scaleToImage(w, s.roiMaxPos[roi].x, s.sensorWidth),
                      scaleToImage(h, s.roiMaxPos[roi].y, s.sensorHeight));
  cv::circle(colour, hot, 2, red, 2);
  cv::circle(colour, hot, 4, cv::Scalar(255, 255, 255, 255), 1);
}

}  // namespace

cv::Mat bgraView(QImage& image) {
  // The Mat owns no pixels, so it must not outlive `image`; the non-const bits() first detaches an
  // image that shares its data.
  return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(),
                 static_cast<size_t>(image.bytesPerLine()));
}

std::shared_ptr<const PopupPicture> makePopupPicture(const CellSource& s, const PopupStyle& style) {
  if (style.size.empty() || s.thermal.empty() || !s.hasLink) return nullptr;
  if (style.visible && s.visible.empty()) return nullptr;

  auto picture = std::make_shared<PopupPicture>();
  picture->style = style;
  picture->frame = s.frame;
  picture->visibleNumber = s.visibleNumber;
  cv::Mat colour;
  if (!style.visible) {
    cv::Mat grey;
    cv::resize(s.thermal, grey, style.size, 0, 0, cv::INTER_LINEAR);
    if (style.palette == 0)
      cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    else
      ColorizeImage(grey, colour, style.palette, 0, 256);
  } else {
    cv::resize(s.visible, colour, style.size, 0, 0, cv::INTER_LINEAR);
  }
  // The conversion below needs three 8-bit channels; a visible image of another type ends here.
  if (colour.size() != style.size || colour.type() != CV_8UC3) return nullptr;

  picture->shown = QImage(colour.cols, colour.rows, QImage::Format_RGB32);
  cv::Mat shown = bgraView(picture->shown);
  // `shown` already has the target size and type, so OpenCV writes into the QImage's buffer
  // instead of allocating another.
  cv::cvtColor(colour, shown, cv::COLOR_BGR2BGRA);
  markRoi(shown, s, style.roi);

  for (int j = 0; j < kRoiSlots; ++j) {
    const RoiSetting& r = s.rois[j];
    if (!r.ENABLE) continue;
    const float value = roiValueByMode(s, j);
    // Reaching the lower level is enough: with LV1 at 60 and LV2 at 80, a value of 65 is listed.
    if (value >= r.LV2 || value >= r.LV1) picture->atLevel.emplace_back(j, value);
  }
  return picture;
}
