#pragma once

#include <QString>
#include <cstdint>
#include <opencv2/core.hpp>

#include "camera/ImageScale.h"
#include "monitor/CellSource.h"

class LabelCache;

// The overlays of a grid cell, drawn into OpenCV images (BGR) outside any
// camera lock. Shared by the camera grid and the second monitoring window.
// Any thread once the GUI application exists (labels need its fonts); a
// LabelCache belongs to one thread.
namespace cellpainter {

// The view settings the overlays follow.
struct OverlayStyle {
  int colorSetting = 0;          // COLOR
  int fontSize = 0;              // FONTSIZE
  bool nuvat = false;            // NUVAT present: diagnostic counters
  bool largeCells = true;        // layouts of 1, 4, 9 or 16 cells
  LabelCache* labels = nullptr;  // where labels are kept; none: each is rendered anew
  int barColumns = 0;            // colour-bar columns the cell shows; 0: the whole bar
  bool staleValues = false;      // the frame is old: temperatures in kStaleValue
};

// The colour of temperatures that are no longer current.
inline const cv::Scalar kStaleValue(128, 128, 128);

// The outline of the rectangle with corners (x1, y1) and (x2, y2) as four
// 8-connected lines.
void DrawRect(cv::Mat& image, int thickness, int x1, int y1, int x2, int y2,
              const cv::Scalar& colour);

// ROI colour by COLOR: 0 white, 1 black, 2 red, 3 green, anything else white.
cv::Scalar overlayColour(int colorSetting);
// ROI text height by FONTSIZE: 0 -> 11, 1 -> 18, 2 -> 28, anything else 0.
int roiTextHeight(int fontSize);

// Sensor pixel to image pixel: trunc(w * x / sensor width), in floating point,
// held near the image (scaleToImage).
struct CellScale {
  double w = 0, h = 0, sensorW = 1, sensorH = 1;
  int x(int sensorX) const { return scaleToImage(w, sensorX, sensorW); }
  int y(int sensorY) const { return scaleToImage(h, sensorY, sensorH); }
};
CellScale scaleFor(const cv::Mat& image, const CellSource& source);

// A temperature marker: a dot of radius 2 in `inner`, ringed in white at 4.
void DrawMarker(cv::Mat& image, cv::Point at, const cv::Scalar& inner);
// Enabled masks outlined in red, thickness 2.
void drawMasks(cv::Mat& image, const CellSource& source);
// ROI outlines, markers, values and level labels, and the NUVAT counters.
void drawRoiOverlay(cv::Mat& image, const CellSource& source, const OverlayStyle& style);
// Dots at y 10 for the open EVENT (x 20, red), ALWAYS (30, yellow) and USER
// (40, green) recordings.
void drawRecordingDots(cv::Mat& image, const CellSource& source);
// A white dot at (w - 30, 10) while the camera's light is on.
void drawLightDot(cv::Mat& image, const CellSource& source);

// Images a grid keeps for its colour bar: the 1 x 256 gradient (row i holds
// 255 - i, the hottest at the top) and its coloured copy.
struct ColourBarImages {
  ColourBarImages();
  cv::Mat gradient;
  cv::Mat coloured;
};
// The gradient in the camera's palette stretched into `bar` (29 x h), with
// the temperatures of its ends and middle (and quarters for large cells).
// Each label is made smaller (from height 12) until it fits the columns the
// cell shows, and a label that would overlap one drawn before it is left
// out, so that short cells keep readable ends.
void drawColourBar(cv::Mat& bar, ColourBarImages& images, const CellSource& source,
                   const OverlayStyle& style);
// Only the labels, on a bar already filled.
void drawColourBarLabels(cv::Mat& bar, const CellSource& source, const OverlayStyle& style);

// The largest text height from `height` down to a readable 7 at which `text`
// is at most `width` pixels wide (7 when none is); widths are kept in
// `labels` when given.
int fittedTextHeight(const QString& text, int height, int width, LabelCache* labels = nullptr);

// Panel colours (0x00BBGGRR).
inline constexpr std::uint32_t kPanelDark = 0x404040;
inline constexpr std::uint32_t kIndicatorRecording = 0x4040FF;
inline constexpr std::uint32_t kIndicatorRecordingStale = 0x202080;  // no frame for a while
// The recording indicator's next back colour: dark turns red while recording
// (dim red while the camera's frames are old), red turns dark when not; any
// other colour is left alone.
std::uint32_t indicatorColour(std::uint32_t current, bool recording, bool stale = false);
// The title's back colour for an alarm level: 0 green 0x358253, 1 yellow
// 0x00ACB5, 2 and 3 red 0x004DBF; a flame (4) or unknown level keeps `current`.
std::uint32_t titleColour(std::uint32_t current, int alarmLevel);

}  // namespace cellpainter
