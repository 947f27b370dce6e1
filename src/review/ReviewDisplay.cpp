/*
 * Turns the temperature map into an 8-bit grey frame and then a coloured picture, and puts the
 * same ROI overlay on video frames. init() comes first: DrawThermal, ReadVisibleFrame and
 * DrawVisibleOverlay do nothing while width_ is 0. On the thermal side ScaleFrame fills
 * rec.scaled, which DrawThermal reads; on the video side ReadVisibleFrame fills visibleFrame_,
 * which DrawVisibleOverlay copies. OnMouseMove only stores the reading, so it shows at the next
 * DrawThermal.
 */
#include "review/ReviewDisplay.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "camera/BgrColors.h"
#include "camera/DrawTextToImage.h"
#include "camera/ImageScale.h"
#include "camera/Palette.h"
#include "monitor/CellPainter.h"
#include "review/ReviewRecording.h"

namespace {

using namespace bgr;
constexpr int kTextHeight = 15;
// Lies between kNoCursor (-1000) and the readings to be shown, so the test needs no exact float
// comparison.
constexpr float kCursorShown = -700.0f;

}  // namespace

const std::array<const char*, ReviewDisplay::kPaletteCount> ReviewDisplay::kPaletteNames = {
    "Gray", "Gray-Invert", "Rainbow", "Deep-sea", "Forest", "Magenta", "Sunset", "Rainbow2"};

// Sizes are held to at least 1, so a width_ of 0 can only mean that init() has not run.
void ReviewDisplay::init(int displayWidth, int displayHeight) {
  width_ = std::max(1, displayWidth);
  height_ = std::max(1, displayHeight);
  displayGrey_ = cv::Mat::zeros(height_, width_, CV_8UC1);
  thermalDisplay_ = cv::Mat::zeros(height_, width_, CV_8UC3);
  thermalReport_ = cv::Mat::zeros(height_, width_, CV_8UC3);
  visibleFrame_ = cv::Mat::zeros(height_, width_, CV_8UC3);
  visibleDisplay_ = cv::Mat::zeros(height_, width_, CV_8UC3);
  visibleReport_ = cv::Mat::zeros(height_, width_, CV_8UC3);
}

void ReviewDisplay::ScaleFrame(ReviewRecording& rec, float frameMin, float frameMax,
                               float frameMean) {
  const int w = rec.width;
  const int h = rec.height;
  if (w <= 0 || h <= 0 || rec.map.size() < size_t(w) * size_t(h)) return;
  // The band reaches at least 2 degrees to either side of the mean, so hi - lo is never 0 for a
  // uniform frame. With mean, min and max all 20, the band is 18 to 22, the gain 63.75, and each
  // pixel becomes 127.
  const double lo = std::min(double(frameMean) - 2.0, double(frameMin));
  const double hi = std::max(double(frameMean) + 2.0, double(frameMax));
  const double gain = 255.0 / (hi - lo);
  rec.scaled.create(h, w, CV_8UC1);
  for (int y = 0; y < h; ++y) {
    uchar* row = rec.scaled.ptr<uchar>(y);
    for (int x = 0; x < w; ++x) {
      const double g = gain * rec.map[size_t(y) * w + x] - gain * lo;
      // Clamped before the cast, since a map value outside the given band would otherwise wrap
      // around in 8 bits.
      row[x] = uchar(int(std::max(std::min(g, 255.0), 0.0)));
    }
  }
}

void ReviewDisplay::DrawThermal(const ReviewRecording& rec) {
  if (!rec.thermalLoaded || rec.scaled.empty() || width_ == 0) return;
  cv::resize(rec.scaled, displayGrey_, displayGrey_.size(), 0, 0, cv::INTER_LINEAR);
  if (palette_ == 0)
    cv::cvtColor(displayGrey_, thermalDisplay_, cv::COLOR_GRAY2BGR);
  else
    ColorizeImage(displayGrey_, thermalDisplay_, palette_, 0, 256);
  // Copied before the overlay and cursor text are drawn, so the report picture never carries the
  // cursor reading.
  thermalDisplay_.copyTo(thermalReport_);
  DrawRoiOverlay(rec.rois, rec.width, rec.height, thermalDisplay_, thermalReport_);
  if (cursorTemp_ > kCursorShown) {
    const int x = cursorX_ + 5;
    const int y = cursorY_ - 10;
    // Near the top edge the text is left out: a cursor at y = 5 would put it at -5.
    if (x >= 0 && y >= 0)
      DrawTextToImage(thermalDisplay_, thermalDisplay_,
                      QString::asprintf(".%.1f", double(cursorTemp_)), kTextHeight, x, y, kGreen);
  }
}

bool ReviewDisplay::ReadVisibleFrame(ReviewRecording& rec) {
  if (width_ == 0 || !rec.video.isOpened()) return false;
  // Read into a local image, so a failed read leaves visibleFrame_ untouched.
  cv::Mat frame;
  if (!rec.video.read(frame) || frame.empty()) return false;
  cv::resize(frame, visibleFrame_, visibleFrame_.size(), 0, 0, cv::INTER_LINEAR);
  return true;
}

void ReviewDisplay::DrawVisibleOverlay(const ReviewRecording& rec) {
  if (width_ == 0) return;
  visibleFrame_.copyTo(visibleDisplay_);
  visibleFrame_.copyTo(visibleReport_);
  DrawRoiOverlay(rec.rois, rec.width, rec.height, visibleDisplay_, visibleReport_);
}

// Any MODE other than 0 or 1 is labelled AVG.
QString ReviewDisplay::roiLabel(const ReviewRoi& roi) {
  const char* format = roi.MODE == 0   ? "(MAX W=%.1f,D=%1.f)"
                       : roi.MODE == 1 ? "(MIN W=%.1f,D=%1.f)"
                                       : "(AVG W=%.1f,D=%1.f)";
  return QString::asprintf(format, double(roi.LV1), double(roi.LV2));
}

void ReviewDisplay::DrawRoiOverlay(const std::array<ReviewRoi, 20>& rois, int frameWidth,
                                   int frameHeight, cv::Mat& display, cv::Mat& report) {
  // Without a frame size nothing can be placed (a recording with video only).
  if (frameWidth <= 0 || frameHeight <= 0 || display.empty() || report.empty()) return;
  const int W = display.cols;
  const int H = display.rows;
  const auto sx = [&](int v) { return scaleToImage(W, v, frameWidth); };
  const auto sy = [&](int v) { return scaleToImage(H, v, frameHeight); };
  for (size_t slot = 0; slot < rois.size(); ++slot) {
    const ReviewRoi& roi = rois[slot];
    if (!roi.ENABLE) continue;
    // Numbers follow the slot, not the count of enabled ROIs: with slots 0 and 3 enabled, the
    // pictures show 1 and 4.
    const int n = int(slot) + 1;
    const cv::Point p1(sx(roi.SX), sy(roi.SY));
    const cv::Point p2(sx(roi.EX), sy(roi.EY));
    for (auto [image, thickness] : {std::pair{&display, 1}, std::pair{&report, 2}}) {
      cv::line(*image, p1, {p1.x, p2.y}, kRed, thickness, cv::LINE_8);
      cv::line(*image, {p1.x, p2.y}, p2, kRed, thickness, cv::LINE_8);
      cv::line(*image, p2, {p2.x, p1.y}, kRed, thickness, cv::LINE_8);
      cv::line(*image, {p2.x, p1.y}, p1, kRed, thickness, cv::LINE_8);
    }
    const cv::Point maxAt(sx(roi.MAXX), sy(roi.MAXY));
    cellpainter::DrawMarker(display, maxAt, kRed);
    cellpainter::DrawMarker(report, maxAt, kRed);
    const cv::Point minAt(sx(roi.MINX), sy(roi.MINY));
    cellpainter::DrawMarker(display, minAt, kBlue);
    cellpainter::DrawMarker(report, minAt, kBlue);
    // The display gets number, levels and measured values; the report copy gets the number alone,
    // with thicker lines.
    DrawTextToImage(display, display, QString::number(n) + roiLabel(roi), kTextHeight, p1.x,
                    p1.y, kRed);
    DrawTextToImage(report, report, QString::number(n), kTextHeight, p1.x, p1.y, kRed);
    DrawTextToImage(display, display,
                    QString::asprintf("%.1f,%.1f,%.1f", double(roi.MAX), double(roi.MIN),
                                      double(roi.AVG)),
                    kTextHeight, p1.x, p2.y - 12, kRed);
  }
}

void ReviewDisplay::OnMouseMove(const ReviewRecording& rec, Qt::MouseButtons buttons,
                                Qt::KeyboardModifiers modifiers, int x, int y) {
  if (!rec.thermalLoaded) return;
  // Cleared first, so each return below leaves no reading to draw.
  cursorTemp_ = kNoCursor;
  const bool leftAlone = buttons == Qt::LeftButton &&
                         !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier));
  const int w = rec.width;
  const int h = rec.height;
  if (leftAlone || width_ == 0 || w <= 0 || h <= 0) return;
  if (!(x > originX_ && x < originX_ + width_ && y > originY_ && y < originY_ + height_)) return;
  cursorX_ = x - originX_;
  cursorY_ = y - originY_;
  // The rounding reaches column w / row h at the far edges: those are the last ones.
  const int column = std::min(w - 1, int(double(w) * cursorX_ / width_ + 0.5));
  // With 120 rows shown 480 pixels high, an offset of 479 gives 120.25, cut to 120 and held to
  // 119.
  const int row = std::min(h - 1, int(double(h) * cursorY_ / height_ + 0.5));
  const size_t at = size_t(row) * w + column;
  if (at < rec.map.size()) cursorTemp_ = rec.map[at];
}
