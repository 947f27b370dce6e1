#include "monitor/PictureFrame.h"

#include <QPainter>
#include <opencv2/imgproc.hpp>

#include "camera/MatImage.h"

PictureFrame::PictureFrame(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted from the image; nothing behind it needs drawing.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureFrame::setImage(const cv::Mat& image) {
  image_.CopyOf(image, 1);
  shown_ = QImage();
  update();
}

void PictureFrame::resizeEvent(QResizeEvent* event) {
  shown_ = QImage();
  QWidget::resizeEvent(event);
}

void PictureFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (image_.GetImage().empty()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  if (shown_.isNull()) {
    const cv::Mat rendered = image_.RenderedFor(width(), height());
    if (rendered.empty()) return;
    shown_ = QImage(rendered.cols, rendered.rows, QImage::Format_RGB32);
    cv::Mat to = matView(shown_);
    if (rendered.channels() == 4)
      rendered.copyTo(to);
    else
      cv::cvtColor(rendered, to, rendered.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
  }
  painter.drawImage(QPoint(0, 0), shown_);
}
