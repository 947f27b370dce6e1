#pragma once

#include <QWidget>
#include <opencv2/core/mat.hpp>

#include "camera/CvvImage.h"

// One picture area of the review window: shows the last image handed to it
// at its top-left corner, inside a black frame. Mouse events pass through to
// the window (the cursor temperature is the window's).
class ReviewPicture : public QWidget {
 public:
  explicit ReviewPicture(QWidget* parent = nullptr);
  void showImage(const cv::Mat& image);
  const CvvImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CvvImage image_;
};
