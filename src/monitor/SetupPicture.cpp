/*
 * Renders the camera picture and its temperature bar from copied data, without touching the unit
 * or its lock. The picture is composed at the source images' own size and resized once as the last
 * step. The caller must allocate the picture and the grey bar beforehand, since their sizes set
 * the output size.
 */
#include "monitor/SetupPicture.h"

#include <QString>
#include <opencv2/imgproc.hpp>

#include "camera/BgrColors.h"
#include "camera/DrawTextToImage.h"
#include "camera/FuseVisibleEdges.h"
#include "camera/Palette.h"
#include "monitor/CellImage.h"
#include "platform/TextNumber.h"

namespace setuppicture {

namespace {
constexpr int kLabelHeight = 15;
constexpr int kLabelTop = 5;
constexpr int kLabelBottomMargin = 20;
using namespace bgr;

// Passing the destination's own size lets OpenCV reuse its buffer when the type matches as well.
void resizeInto(const cv::Mat& src, cv::Mat& display) {
  cv::resize(src, display, display.size(), 0, 0, cv::INTER_LINEAR);
}
}  // namespace

cv::Mat alignVisible(const cv::Mat& visible, int dx, int dy, int dsize) {
  cv::Mat out(visible.size(), CV_8UC3, cv::Scalar::all(0));
  const int ew = visible.cols + dsize;
  const int eh = visible.rows + dsize;
  // This must come before the resize, which raises an error for an empty source or a target size
  // that is not positive.
  if (visible.empty() || ew <= 0 || eh <= 0) return out;
  cv::Mat enlarged;
  cv::resize(visible, enlarged, cv::Size(ew, eh), 0, 0, cv::INTER_LINEAR);
  // Output (r, c) takes enlarged (r + dy, c + dx): the overlap of the two.
  const cv::Rect source = cv::Rect(dx, dy, visible.cols, visible.rows) & cv::Rect(0, 0, ew, eh);
  if (source.empty()) return out;
  // Subtracting the shift turns enlarged-image positions into output positions. With 640 columns
  // and dsize 0, dx = 10 copies columns 10 to 639 to column 0 onwards; dx = -10 copies from column
  // 0 to column 10, leaving ten black columns on the left.
  enlarged(source).copyTo(out(cv::Rect(source.x - dx, source.y - dy, source.width, source.height)));
  return out;
}

bool renderPicture(const SetupFrame& frame, cv::Mat& display) {
  const CellSource& s = frame.cell;
  if (!s.hasLink || s.thermal.empty() || s.thermal.type() != CV_8UC1 || display.empty())
    return false;
  cv::Mat work;
  // A visible image of another type counts as absent, because the aligned and fused outputs are
  // 8-bit with three channels.
  const bool visible = !s.visible.empty() && s.visible.type() == CV_8UC3;
  if (s.look.optionA == 0) {
    ColorizeImage(s.thermal, work, s.look.palette, 0, 256);
    resizeInto(work, display);
  } else if (s.look.optionA == 1 && visible) {
    resizeInto(alignVisible(s.visible, s.dx, s.dy, s.dsize), display);
  } else if (visible) {
    cellpainter::colourThermal(s.thermal, s.look.palette, work);
    // The fusion canvas has the visible image's size and starts black; the coloured thermal image
    // keeps its own size until then.
    cv::Mat fused(s.visible.size(), CV_8UC3, cv::Scalar::all(0));
    FuseVisibleEdges(work, s.visible, fused, s.dx, s.dy, s.dsize);
    resizeInto(fused, display);
  } else {
    cellpainter::colourThermal(s.thermal, s.look.palette, work);
    resizeInto(work, display);
  }
  return true;
}

BarLabelColours barLabelColours(int palette) {
  switch (palette) {
    case 0:
      return {kBlack, cv::Scalar(60, 60, 60), kWhite};
    case 1:
      return {kWhite, cv::Scalar(60, 60, 60), kBlack};
    default:
      return {kBlack, kBlack, cv::Scalar(126, 126, 126)};
  }
}

cv::Mat makeGradient() {
  cv::Mat g(256, 2, CV_8UC1);
  // Rows run downwards, so row 0 holds 255 and row 255 holds 0.
  for (int i = 0; i < 256; ++i) g.row(i).setTo(255 - i);
  return g;
}

void drawColourBar(const cv::Mat& gradient, cv::Mat& grey, cv::Mat& colour,
                   const CellSource& source) {
  if (grey.empty()) return;
  cv::resize(gradient, grey, grey.size(), 0, 0, cv::INTER_LINEAR);
  // The palette is applied after stretching, so interpolation mixes grey levels and not palette
  // colours.
  ColorizeImage(grey, colour, source.look.palette, 0, 256);
  // Without a thermal image the bar keeps its colours but gets no temperatures.
  if (source.thermal.empty()) return;
  const float high = source.look.autoRange ? source.frameMax : source.look.manualH;
  const float low = source.look.autoRange ? source.frameMin : source.look.manualL;
  const BarLabelColours c = barLabelColours(source.look.palette);
  const int h = colour.rows;
  DrawTextToImage(colour, colour, textnum::fixed(high, 1), kLabelHeight, 0, kLabelTop, c.top);
  // The middle label is the mean of the two limits: 80 and 20 give 50.0.
  DrawTextToImage(colour, colour, textnum::fixed((high + low) * 0.5f, 1), kLabelHeight, 0, h / 2,
                  c.middle);
  DrawTextToImage(colour, colour, textnum::fixed(low, 1), kLabelHeight, 0, h - kLabelBottomMargin,
                  c.bottom);
}

}  // namespace setuppicture
