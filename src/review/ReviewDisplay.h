#pragma once

#include <QString>
#include <Qt>
#include <array>
#include <opencv2/core/mat.hpp>
#include <vector>

#include "review/ReviewRoi.h"

class ReviewRecording;

// The two pictures of the review window, kept as OpenCV images of display
// size: the thermal picture (the map scaled to 8 bits, coloured, with the ROI
// overlay and the cursor text) and the visible picture (the video frame with
// the overlay), each with a report copy carrying a lighter overlay. Also keeps
// the temperature under the mouse cursor.
//
// Widget-free, so that the drawing can be checked pixel by pixel; the dialog
// shows the images. User-interface thread only.
class ReviewDisplay {
 public:
  static constexpr float kNoCursor = -1000.0f;
  static constexpr int kPaletteCount = 8;
  static const std::array<const char*, kPaletteCount> kPaletteNames;

  // Makes the five images of display size; the scaled frame is the recording's.
  void init(int displayWidth, int displayHeight);
  int displayWidth() const { return width_; }
  int displayHeight() const { return height_; }

  // The map as 8 bits over the band [min(mean - 2, min), max(mean + 2, max)],
  // into the recording's scaled frame.
  static void ScaleFrame(ReviewRecording& rec, float frameMin, float frameMax, float frameMean);

  // Thermal picture: resized, coloured, overlaid, cursor text. Nothing when
  // no thermal data is loaded.
  void DrawThermal(const ReviewRecording& rec);
  // The next video frame, at display size, becomes the visible picture; false
  // when the video has no further frame (the picture then stays as it was).
  bool ReadVisibleFrame(ReviewRecording& rec);
  // The visible picture and its report copy: the last frame read with the
  // overlay drawn on it afresh, so that a picture drawn again while paused
  // shows each marker once.
  void DrawVisibleOverlay(const ReviewRecording& rec);

  // The ROI overlay of `rois` (frame size w x h) on one picture pair.
  static void DrawRoiOverlay(const std::array<ReviewRoi, 20>& rois, int frameWidth,
                             int frameHeight, cv::Mat& display, cv::Mat& report);
  // The label of an ROI: its kind and its two levels.
  static QString roiLabel(const ReviewRoi& roi);

  // The cursor at (x, y) in the dialog's client coordinates, the picture at
  // `origin`; only the left button held alone hides it.
  void OnMouseMove(const ReviewRecording& rec, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers, int x, int y);

  void setPalette(int palette) { palette_ = palette; }
  int palette() const { return palette_; }
  void setOrigin(int x, int y) { originX_ = x; originY_ = y; }
  float cursorTemperature() const { return cursorTemp_; }
  int cursorX() const { return cursorX_; }
  int cursorY() const { return cursorY_; }

  const cv::Mat& thermalDisplay() const { return thermalDisplay_; }
  const cv::Mat& thermalReport() const { return thermalReport_; }
  const cv::Mat& visibleDisplay() const { return visibleDisplay_; }
  const cv::Mat& visibleReport() const { return visibleReport_; }

 private:
  int width_ = 0;
  int height_ = 0;
  int palette_ = 0;
  int originX_ = 285;
  int originY_ = 10;
  float cursorTemp_ = kNoCursor;
  int cursorX_ = 0;
  int cursorY_ = 0;
  cv::Mat displayGrey_;
  cv::Mat thermalDisplay_;
  cv::Mat thermalReport_;
  cv::Mat visibleFrame_;  // the last video frame, without overlay
  cv::Mat visibleDisplay_;
  cv::Mat visibleReport_;
};
