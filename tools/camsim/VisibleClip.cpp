/*
 * Draws and JPEG-encodes all the pictures in the constructor, which runs once, at the first call
 * of shared(). From then on frame() only hands out the stored bytes, wrapping the index around.
 */
#include "camsim/VisibleClip.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

const VisibleClip& VisibleClip::shared() {
  static const VisibleClip clip;
  return clip;
}

VisibleClip::VisibleClip() {
  cv::Mat picture(kHeight, kWidth, CV_8UC3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      picture.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 255 / kWidth), 90,
                                              static_cast<uchar>(y * 255 / kHeight));
    }
  }
  const std::vector<int> quality{cv::IMWRITE_JPEG_QUALITY, 80};
  for (int i = 0; i < kFrames; ++i) {
    cv::Mat frame = picture.clone();
    // Runs from 30 to 290 over the clip, so the disc of radius 24 stays inside the 320-pixel
    // width.
    const int x = 30 + (kWidth - 60) * i / (kFrames - 1);
    cv::circle(frame, cv::Point(x, kHeight / 2), 24, cv::Scalar(255, 255, 255), cv::FILLED);
    cv::rectangle(frame, cv::Rect(10, 10, 40, 20), cv::Scalar(0, 0, 0), cv::FILLED);
    std::vector<unsigned char> jpeg;
    cv::imencode(".jpg", frame, jpeg, quality);
    frames_.push_back(std::move(jpeg));
  }
}
