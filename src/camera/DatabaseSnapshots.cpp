/*
 * Writes up to two JPEGs for one base name: the visible image as it is, and a thermal copy with
 * the enabled regions drawn in. Either image may be empty without stopping the other.
 */
#include "camera/DatabaseSnapshots.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/DrawTextToImage.h"
#include "camera/NativePath.h"

namespace {

void writeJpeg(const QString& path, const cv::Mat& image) {
  try {
    cv::imwrite(nativePath(path), image);
  } catch (const cv::Exception&) {
    // A full disk or a missing folder costs this picture only.
  }
}

}  // namespace

void SaveDatabaseSnapshots(const QString& base, const cv::Mat& thermal, const cv::Mat& visible,
                           const std::array<RoiSetting, dbsnapshot::kRois>& rois) {
  if (!visible.empty()) writeJpeg(base + QStringLiteral("_CMOS.jpg"), visible);
  if (thermal.empty()) return;
  // Copying a cv::Mat shares its pixels; without the clone the marks would land in the caller's
  // image.
  cv::Mat marked = thermal.clone();
  const cv::Scalar white = cv::Scalar::all(255);
  for (int k = 0; k < dbsnapshot::kRois; ++k) {
    const RoiSetting& r = rois[static_cast<size_t>(k)];
    if (!r.ENABLE) continue;
    // Slot 0 with SX 10, SY 20 gets "1" at (12, 20). The outline comes after and overwrites label
    // pixels on its top edge.
    DrawTextToImage(marked, marked, QString::number(k + 1), 10, r.SX + 2, r.SY, white);
    const cv::Point a(r.SX, r.SY), b(r.EX, r.SY), c(r.EX, r.EY), d(r.SX, r.EY);
    cv::line(marked, a, b, white, 1, cv::LINE_8);
    cv::line(marked, b, c, white, 1, cv::LINE_8);
    cv::line(marked, c, d, white, 1, cv::LINE_8);
    cv::line(marked, d, a, white, 1, cv::LINE_8);
  }
  writeJpeg(base + QStringLiteral("_IR.jpg"), marked);
}
