#include "monitor/PictureFrame.h"

#include <QPainter>

PictureFrame::PictureFrame(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted from the image; nothing behind it needs drawing.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureFrame::setImage(const cv::Mat& image) {
  picture_ = QImage();
  image_.CopyOf(image, 1);
  update();
}

void PictureFrame::setPicture(const QImage& picture) {
  picture_ = picture;
  image_.Destroy();
  update();
}

void PictureFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!picture_.isNull()) {
    // Of the frame's size, as a rule: a plain copy, nothing converted.
    painter.drawImage(rect(), picture_);
    return;
  }
  if (image_.GetImage().empty()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  const RectLTRB whole{0, 0, width(), height()};
  image_.DrawToHDC(painter, &whole);
}
