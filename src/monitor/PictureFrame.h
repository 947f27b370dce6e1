#pragma once

#include <QImage>
#include <QWidget>

#include "camera/CvvImage.h"

// A static picture frame: draws the image it holds stretched over its client
// area, and keeps the last image until it is given another. UI thread only.
class PictureFrame : public QWidget {
  Q_OBJECT

 public:
  explicit PictureFrame(QWidget* parent = nullptr);

  // Takes a copy of the image (3 channels) and repaints.
  void setImage(const cv::Mat& image);
  const CvvImage& image() const { return image_; }
  // Shows a picture made elsewhere in the screen's 32-bit format, shared,
  // not copied; it takes the place of the image until setImage.
  void setPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CvvImage image_;
  QImage picture_;
};
