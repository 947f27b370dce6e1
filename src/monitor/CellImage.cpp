/*
 * Turns a camera's thermal or visible frame into the base picture of a cell. The display mode
 * picks the source; colouring and fusion run first in the reusable `work` and `fused` images, and
 * the result is scaled last into a target whose size was fixed beforehand. The pointer handed back
 * refers into the caller's images, so it holds only while they do.
 */
#include "monitor/CellImage.h"

#include <opencv2/imgproc.hpp>

#include "camera/FuseVisibleEdges.h"
#include "camera/Palette.h"

namespace cellpainter {

void makeCellImages(CellImages& images, cv::Mat& bar, cv::Size size, int barWidth) {
  images.palette.release();
  images.visible.release();
  bar.release();
  if (size.empty()) return;
  images.palette.create(size, CV_8UC3);
  images.visible.create(size, CV_8UC3);
  bar.create(size.height, barWidth, CV_8UC3);
}

cv::Mat* renderCellImage(const CellSource& source, bool largeCells, int paletteEnd,
                         CellImages& images) {
  if (images.palette.empty() || images.visible.empty()) return nullptr;
  // Colouring gets single-channel 8-bit input only; another type counts as no thermal image.
  const bool thermalOk = !source.thermal.empty() && source.thermal.type() == CV_8UC1;
  switch (source.look.optionA) {
    case 0:
      if (!thermalOk) return nullptr;
      // Colours are made at the thermal frame's own size and then scaled, so enlarged pixels blend
      // colours rather than temperatures.
      ColorizeImage(source.thermal, images.work, source.look.palette, 0, paletteEnd);
      cv::resize(images.work, images.palette, images.palette.size(), 0, 0, cv::INTER_LINEAR);
      return &images.palette;
    case 1:
      if (source.visible.empty()) return nullptr;
      cv::resize(source.visible, images.visible, images.visible.size(), 0, 0, cv::INTER_LINEAR);
      return &images.visible;
    case 2:
      if (source.visible.empty() || !thermalOk) return nullptr;
      colourThermal(source.thermal, source.look.palette, images.work);
      // Small cells show the coloured thermal image alone, though still through the visible image.
      if (largeCells) {
        FuseVisibleEdges(images.work, source.visible, images.fused, source.dx, source.dy,
                         source.dsize);
        if (images.fused.empty()) return nullptr;
        cv::resize(images.fused, images.visible, images.visible.size(), 0, 0, cv::INTER_LINEAR);
      } else {
        cv::resize(images.work, images.visible, images.visible.size(), 0, 0, cv::INTER_LINEAR);
      }
      return &images.visible;
    default:
      return nullptr;
  }
}

void colourThermal(const cv::Mat& thermal, int palette, cv::Mat& out) {
  if (palette == 0)
    cv::cvtColor(thermal, out, cv::COLOR_GRAY2BGR);
  else
    ColorizeImage(thermal, out, palette, 0, 256);
}

}  // namespace cellpainter
