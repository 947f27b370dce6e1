/*
 * Wraps one library's pixel buffer in the other's image header, choosing the type from the channel
 * count or QImage format and passing the row stride across.
 */
#include "camera/MatImage.h"

#include <bit>

// RGB32 keeps a pixel as the word 0xffRRGGBB, which is B, G, R, X in memory
// only on little-endian machines.
static_assert(std::endian::native == std::endian::little);

QImage qImageView(const cv::Mat& image) {
  if (image.empty() || image.depth() != CV_8U || image.dims != 2) return {};
  QImage::Format format;
  switch (image.channels()) {
    case 1:
      format = QImage::Format_Grayscale8;
      break;
    case 3:
      format = QImage::Format_BGR888;
      break;
    case 4:
      format = QImage::Format_RGB32;
      break;
    default:
      return {};
  }
  // The step goes along because a Mat's rows can be longer than their pixels, as in a region cut
  // from a wider image.
  return QImage(image.data, image.cols, image.rows, static_cast<qsizetype>(image.step), format);
}

cv::Mat matView(QImage& image) {
  int type;
  switch (image.format()) {
    case QImage::Format_Grayscale8:
      type = CV_8UC1;
      break;
    case QImage::Format_BGR888:
      type = CV_8UC3;
      break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      type = CV_8UC4;
      break;
    default:
      return {};
  }
  if (image.isNull()) return {};
  // Rows that QImage allocates are padded to 4 bytes, so 5 grey pixels take 8.
  return cv::Mat(image.height(), image.width(), type, image.bits(),
                 static_cast<size_t>(image.bytesPerLine()));
}
