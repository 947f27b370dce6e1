#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <opencv2/core/mat.hpp>
#include <opencv2/videoio.hpp>
#include <vector>

#include "review/ReviewRoi.h"

// One recording opened for review: the thermal .bin held whole in memory, the
// visible .avi as a video capture, and the ROI settings of its .ini. Opening
// replaces whatever the previous open loaded.
//
// User-interface thread only. Failures are reported through messageBox with
// the review's fixed texts and leave that part unloaded; nothing throws.
class ReviewRecording {
 public:
  static constexpr int kRoiCount = 20;
  static constexpr float kNoDeltaRef = 200.0f;
  // Limits that keep a hostile or corrupt .bin from asking for absurd memory:
  // far above any sensor and any segment the recorders write.
  static constexpr int kMaxFrameValues = 1024 * 1024;
  static constexpr qint64 kMaxFileBytes = qint64(1) << 30;

  // Base name of `path` (which ends in a four-character extension) plus
  // ".bin", ".avi" and ".ini".
  static QString basePath(const QString& path);

  // ROI reset, paths, then the .bin, the .avi and the .ini in that order.
  // True when thermal or visible data was loaded.
  bool Open(const QString& path);
  // Every ROI back to disabled with the default corners and levels.
  void ResetRois();
  // Reads section "CAM" of the .ini into the ROIs and the recording info.
  void LoadRecordingInfo();
  // Opens the .avi again from its first frame (a replay after the end).
  bool ReopenVideo();

  // Texts of ROI list row `index` (0-based): number, kind, LV1, LV2, delta-T
  // reference; only the number for a disabled ROI.
  QStringList roiRowTexts(int index) const;
  // The delta-T allowance, or "-" when no enabled ROI has a reference.
  QString deltaAllowanceText() const;

  QString binPath;
  QString aviPath;
  QString iniPath;

  bool thermalLoaded = false;
  bool visibleLoaded = false;
  int width = 0;
  int height = 0;
  std::vector<int16_t> values;  // every stored frame value, in file order (N = size)
  std::vector<float> map;       // width x height degrees C of the frame on show
  cv::Mat scaled;               // 8-bit picture of the map, frame size
  cv::VideoCapture video;

  std::array<ReviewRoi, kRoiCount> rois{};
  QString NAME = QStringLiteral("UNKNOWN");
  int ROICNT = 0;
  std::array<float, kRoiCount> DT{};
  float DT_LIM = 10.0f;

 private:
  void releaseThermal();
  bool loadThermal();
  bool loadVisible();
};
