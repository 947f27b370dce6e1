#pragma once

#include <opencv2/core/types.hpp>

// The colours the pictures are drawn in, in OpenCV's blue-green-red order.
namespace bgr {

inline const cv::Scalar kRed(0, 0, 255);
inline const cv::Scalar kBlue(255, 0, 0);
inline const cv::Scalar kGreen(0, 255, 0);
inline const cv::Scalar kYellow(0, 255, 255);
inline const cv::Scalar kWhite(255, 255, 255);
inline const cv::Scalar kBlack(0, 0, 0);
inline const cv::Scalar kLightGrey(200, 200, 200);

}  // namespace bgr
