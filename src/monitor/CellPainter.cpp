/*
 * Draws the overlays of a cell (mask and ROI outlines, temperature labels, status dots) and the
 * colour bar into images the caller owns, changing them in place. Camera coordinates go through a
 * CellScale built from the image's size, so the same ROI fits cells of different sizes. Text
 * passes through one helper that uses the caller's LabelCache when there is one. The two panel
 * colour functions draw nothing: they work out the next colour from the current one.
 */
#include "monitor/CellPainter.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "camera/BgrColors.h"
#include "camera/DrawTextToImage.h"
#include "camera/Palette.h"
#include "monitor/LabelCache.h"

namespace cellpainter {

namespace {

using namespace bgr;

void text(cv::Mat& image, const OverlayStyle& style, const QString& s, int height, int x, int y,
          const cv::Scalar& colour) {
  if (style.labels)
    style.labels->draw(image, s, height, x, y, colour);
  else
    DrawTextToImage(image, image, s, height, x, y, colour);
}

}  // namespace

void DrawMarker(cv::Mat& image, cv::Point at, const cv::Scalar& inner) {
  cv::circle(image, at, 2, inner, 2);
  cv::circle(image, at, 4, kWhite, 1);
}

void DrawRect(cv::Mat& image, int thickness, int x1, int y1, int x2, int y2,
              const cv::Scalar& colour) {
  // The lines run round the corners in order, so swapped corners, with x2 below x1, give the same
  // outline.
  cv::line(image, {x1, y1}, {x1, y2}, colour, thickness, cv::LINE_8);
  cv::line(image, {x1, y2}, {x2, y2}, colour, thickness, cv::LINE_8);
  cv::line(image, {x2, y2}, {x2, y1}, colour, thickness, cv::LINE_8);
  cv::line(image, {x2, y1}, {x1, y1}, colour, thickness, cv::LINE_8);
}

cv::Scalar overlayColour(int colorSetting) {
  switch (colorSetting) {
    case 1:
      return kBlack;
    case 2:
      return kRed;
    case 3:
      return kGreen;
    default:
      return kWhite;
  }
}

int roiTextHeight(int fontSize) {
  switch (fontSize) {
    case 0:
      return 11;
    case 1:
      return 18;
    case 2:
      return 28;
    default:
      return 0;
  }
}

CellScale scaleFor(const cv::Mat& image, const CellSource& source) {
  CellScale s;
  s.w = image.cols;
  s.h = image.rows;
  // An unknown sensor size becomes 1, which keeps the division in CellScale away from zero. With w
  // 320 and a sensor width of 160, sensor column 40 lands on image column 80.
  s.sensorW = source.sensorWidth > 0 ? source.sensorWidth : 1;
  s.sensorH = source.sensorHeight > 0 ? source.sensorHeight : 1;
  return s;
}

void drawMasks(cv::Mat& image, const CellSource& source) {
  const CellScale s = scaleFor(image, source);
  for (int i = 0; i < kMaskSlots; ++i) {
    if (!source.maskEnable[i]) continue;
    const MaskRect& m = source.masks[i];
    DrawRect(image, 2, s.x(m.left), s.y(m.top), s.x(m.right), s.y(m.bottom), kRed);
  }
}

void drawRoiOverlay(cv::Mat& image, const CellSource& source, const OverlayStyle& style) {
  const cv::Scalar colour = overlayColour(style.colorSetting);
  const int height = roiTextHeight(style.fontSize);
  const CellScale s = scaleFor(image, source);
  for (int k = 0; k < kRoiSlots; ++k) {
    const RoiSetting& roi = source.rois[k];
    if (!roi.ENABLE) continue;
    const int sx = s.x(roi.SX), sy = s.y(roi.SY), ex = s.x(roi.EX), ey = s.y(roi.EY);
    DrawRect(image, 1, sx, sy, ex, ey, colour);
    if (source.look.optionM) {
      DrawMarker(image, {s.x(source.roiMaxPos[k].x), s.y(source.roiMaxPos[k].y)}, kRed);
      DrawMarker(image, {s.x(source.roiMinPos[k].x), s.y(source.roiMinPos[k].y)}, kBlue);
      text(image, style, QString::number(k + 1), height, sx, sy, colour);
      QString value;
      if (roi.MODE == 0)
        value = QString::asprintf("[%.1f] [%.1f]", source.roiMax[k], source.roiAvg[k]);
      else if (roi.MODE == 1)
        value = QString::asprintf("[%.1f] [%.1f]", source.roiMin[k], source.roiAvg[k]);
      else
        value = QString::asprintf("[%.1f]", source.roiAvg[k]);
      // The value sits just inside the bottom edge: with ey 200 it starts at y 180, or at 170 for
      // font size 2, whose text is 28 high. On an old frame this label turns grey, while the
      // outline and the number keep the ROI colour.
      text(image, style, value, height, sx, ey - (style.fontSize == 2 ? 30 : 20),
           style.staleValues ? kStaleValue : colour);
    }
    if (source.look.optionLV)
      text(image, style, QString::asprintf("%d W=%.1f,D=%.1f", k + 1, roi.LV1, roi.LV2), height, sx,
           sy, colour);
  }
  if (style.nuvat && source.hasLink) {
    text(image, style,
         QString::asprintf("Send=%d   Rev=%d", source.keepAliveCount, source.aliveReplyCount),
         height, 20, 20, kRed);
    text(image, style, QString::asprintf("unlink=%d ", source.watchdog), height, 20, 40, kRed);
    text(image, style,
         QString::asprintf("Rex=%d  L=%d ", source.visibleWidth, source.lastAliveDigit), height, 20,
         60, kRed);
    // Frames the link completed and those it dropped half-assembled.
    text(image, style,
         QString::asprintf("Frame=%llu  Drop=%llu",
                           static_cast<unsigned long long>(source.framesCompleted),
                           static_cast<unsigned long long>(source.framesDropped)),
         height, 20, 80, kRed);
  }
}

void drawRecordingDots(cv::Mat& image, const CellSource& source) {
  if (source.eventRec) cv::circle(image, {20, 10}, 3, kRed, 5);
  if (source.alwaysRec) cv::circle(image, {30, 10}, 3, kYellow, 5);
  if (source.userRec) cv::circle(image, {40, 10}, 3, kGreen, 5);
}

void drawLightDot(cv::Mat& image, const CellSource& source) {
  if (source.lightOn) cv::circle(image, {image.cols - 30, 10}, 3, kWhite, 3);
}

ColourBarImages::ColourBarImages() : gradient(256, 1, CV_8UC1), coloured(256, 1, CV_8UC3) {
  // Row 0 gets 255 and row 255 gets 0, so the highest value's colour is at the top, where the
  // label of the upper limit goes.
  for (int i = 0; i < 256; ++i)
    gradient.at<std::uint8_t>(i, 0) = static_cast<std::uint8_t>(255 - i);
}

void drawColourBar(cv::Mat& bar, ColourBarImages& images, const CellSource& source,
                   const OverlayStyle& style) {
  if (bar.empty()) return;
  ColorizeImage(images.gradient, images.coloured, source.look.palette, 0, 256);
  cv::resize(images.coloured, bar, bar.size(), 0, 0, cv::INTER_LINEAR);
  drawColourBarLabels(bar, source, style);
}

void drawColourBarLabels(cv::Mat& bar, const CellSource& source, const OverlayStyle& style) {
  // With autoRange the labels follow the frame's own extremes, otherwise the manual limits. Limits
  // of 40 and 20 give 30 in the middle, and 35 and 25 at the quarters.
  const float top = source.look.autoRange ? source.frameMax : source.look.manualH;
  const float bottom = source.look.autoRange ? source.frameMin : source.look.manualL;
  const float mid = (top + bottom) * 0.5f;
  const int h = bar.rows;
  // Labels are fitted to the columns that stay visible, since makeCellPicture cuts the bar to
  // barColumns only after they are drawn.
  const int columns = style.barColumns > 0 ? std::min(style.barColumns, bar.cols) : bar.cols;
  std::vector<cv::Range> taken;  // rows of the labels drawn so far
  auto label = [&](float value, int y, const cv::Scalar& colour) {
    const QString s = QString::asprintf("%.1f", value);
    const int height = fittedTextHeight(s, 12, columns, style.labels);
    // Where the text lands: a negative y is drawn at 0.
    const cv::Range rows(std::max(y, 0), std::max(y, 0) + height);
    for (const cv::Range& r : taken)
      if (rows.start < r.end && r.start < rows.end) return;
    taken.push_back(rows);
    text(bar, style, s, height, 0, y, style.staleValues ? kStaleValue : colour);
  };
  // The order sets the priority, as an earlier label keeps its rows. In a bar 40 rows high with
  // text height 12, the top label takes rows 0 to 11 and the bottom one 25 to 36; the middle would
  // start at 7 and is left out. At 240 rows the three start at 0, 225 and 107 and do not collide.
  label(top, 0, kBlack);
  label(bottom, h - 15, kLightGrey);
  label(mid, h / 2 - 13, kBlack);
  if (style.largeCells) {
    // At h 240 the quarter labels start at rows 167 and 47, between the three drawn above.
    label((mid + bottom) * 0.5f, (h / 2 + h) / 2 - 13, kLightGrey);
    label((mid + top) * 0.5f, h / 4 - 13, kBlack);
  }
}

int fittedTextHeight(const QString& text, int height, int width, LabelCache* labels) {
  constexpr int kSmallest = 7;
  // The loop ends at 7 without measuring it, so text too wide even then comes back as 7; a height
  // already at or below 7 is returned unchanged.
  for (; height > kSmallest; --height) {
    const int advance = labels ? labels->textWidth(text, height)
                               : QFontMetrics(TextFont(height)).horizontalAdvance(text);
    if (advance <= width) break;
  }
  return height;
}

std::uint32_t indicatorColour(std::uint32_t current, bool recording, bool stale) {
  // Only dark and the two reds belong to the recording state; another colour comes back unchanged.
  // A dim red panel turns bright again when `recording` is still true and `stale` is false.
  const bool red = current == kIndicatorRecording || current == kIndicatorRecordingStale;
  if (current != kPanelDark && !red) return current;
  if (!recording) return kPanelDark;
  return stale ? kIndicatorRecordingStale : kIndicatorRecording;
}

std::uint32_t titleColour(std::uint32_t current, int alarmLevel) {
  switch (alarmLevel) {
    case 0:
      return 0x358253;
    case 1:
      return 0x00ACB5;
    case 2:
    case 3:
      return 0x004DBF;
    default:
      return current;
  }
}

}  // namespace cellpainter
