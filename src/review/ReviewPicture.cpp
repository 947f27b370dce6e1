/*
 * Hands each image to image_ and repaints it over a full black fill, needed because
 * WA_OpaquePaintEvent stops Qt from erasing the background first.
 */
#include "review/ReviewPicture.h"

#include <QPainter>

ReviewPicture::ReviewPicture(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReviewPicture::showImage(const cv::Mat& image) {
  image_.CopyOf(image);
  update();
}

void ReviewPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  image_.Show(painter, 0, 0, width(), height());
}
