#pragma once

#include <QString>
#include <array>
#include <opencv2/core/mat.hpp>

#include "camera/RoiSetting.h"

// The pair of pictures the database tick keeps once per link, beside the
// record root as "<root>cam<n>":
//   <base>_CMOS.jpg  the visible image, when there is one;
//   <base>_IR.jpg    a copy of the 8-bit thermal image with each enabled ROI
//                    of slots 0 to 2 outlined in white (one pixel, 8-connected)
//                    and numbered ("1" to "3", height 10) at (SX + 2, SY).
// Each picture that cannot be written is skipped without a word. Any thread;
// the images are the caller's copies.
namespace dbsnapshot {
inline constexpr int kRois = 3;
}

void SaveDatabaseSnapshots(const QString& base, const cv::Mat& thermal, const cv::Mat& visible,
                           const std::array<RoiSetting, dbsnapshot::kRois>& rois);
