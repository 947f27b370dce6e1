#pragma once

#include <QImage>
#include <opencv2/core/mat.hpp>

// Views between OpenCV images and QImage without copying pixels.

// A QImage over the pixels of an 8-bit image: 1 channel as Grayscale8,
// 3 channels (B, G, R) as BGR888, 4 channels (B, G, R, unused) as RGB32.
// A null QImage for any other type. The QImage does not own the pixels: the
// Mat's buffer must outlive it and must not be reallocated meanwhile; drawing
// into the QImage makes a copy first.
QImage qImageView(const cv::Mat& image);

// A Mat over the pixels of a Grayscale8, BGR888 or RGB32/ARGB32 QImage (1, 3
// or 4 channels); an empty Mat for other formats. Writing into the Mat writes
// into the QImage (bits() detaches a shared QImage first).
cv::Mat matView(QImage& image);
