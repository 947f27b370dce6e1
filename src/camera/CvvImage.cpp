/*
 * Keeps one 8-bit picture, filled from files or other images and painted at its own or a stretched
 * size. Load, LoadRect and CopyOf end in copyFrom, which settles the channel count, has Create
 * provide the buffer and converts the pixels into it. Painting passes through upright, which
 * consults origin_ for the row order. The region DrawToHDC obeys is tied to the image's shape:
 * Create drops it when size or channel count changes.
 */
#include "camera/CvvImage.h"

#include <QPainter>
#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/MatImage.h"
#include "camera/NamedImageWindows.h"

namespace {

constexpr int kMaxSide = 10000;

// A file OpenCV cannot read and an exception while decoding both end as an empty matrix, so
// callers need one test.
cv::Mat readImage(const QString& fileName, int colorMode) {
  try {
    return cv::imread(fileName.toStdString(), colorMode);
  } catch (const cv::Exception&) {
    return {};
  }
}

}  // namespace

bool CvvImage::Create(int width, int height, int bitsPerPixel, int origin) {
  if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  if (width < 0 || height < 0 || width >= kMaxSide || height >= kMaxSide) return false;
  if (origin != 0 && origin != 1) return false;
  // A match keeps the buffer, its old pixels and the region. Otherwise the old image goes, even
  // when a zero side means no new one follows.
  if (Bpp() != bitsPerPixel || Width() != width || Height() != height) {
    image_.release();
    roi_ = {};
    if (width > 0 && height > 0) image_.create(height, width, CV_8UC(bitsPerPixel / 8));
  }
  origin_ = origin;
  return !image_.empty();
}

bool CvvImage::Load(const QString& fileName, int colorMode) {
  const cv::Mat read = readImage(fileName, colorMode);
  if (read.empty()) return false;
  copyFrom(read, colorMode, 0);
  return !image_.empty();
}

bool CvvImage::LoadRect(const QString& fileName, int colorMode, cv::Rect rect) {
  if (rect.width < 0 || rect.height < 0) return false;
  const cv::Mat read = readImage(fileName, colorMode);
  if (read.empty()) return false;
  const cv::Rect whole(0, 0, read.cols, read.rows);
  // In a 640 x 480 file, a 100 x 100 rectangle at (600, 400) is cut to 40 x 80.
  rect = rect.width == 0 || rect.height == 0 ? whole : rect & whole;
  if (rect.empty()) return false;
  copyFrom(read(rect), colorMode, 0);
  return !image_.empty();
}

bool CvvImage::LoadRect(const QString& fileName, int colorMode, RectLTRB rect) {
  return LoadRect(fileName, colorMode,
                  cv::Rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
}

bool CvvImage::Save(const QString& fileName) const {
  if (image_.empty()) return false;
  cv::Mat upright = image_;
  if (origin_ == 1) cv::flip(image_, upright, 0);
  try {
    return cv::imwrite(fileName.toStdString(), upright);
  } catch (const cv::Exception&) {
    return false;
  }
}

void CvvImage::CopyOf(const cv::Mat& image, int colorMode) { copyFrom(image, colorMode, 0); }

void CvvImage::CopyOf(const CvvImage& other, int colorMode) {
  copyFrom(other.image_, colorMode, other.origin_);
}

// The source is taken by value: it may be this holder's own image, which
// Create can release.
void CvvImage::copyFrom(cv::Mat source, int colorMode, int origin) {
  if (source.empty() || source.dims != 2) return;
  const int from = source.channels();
  if (from != 1 && from != 3 && from != 4) return;
  // Values saturate (300 becomes 255). The new type forces a new buffer, so the caller's pixels
  // stay as they were.
  if (source.depth() != CV_8U) source.convertTo(source, CV_8U);
  // Mode 1 turns grey into 3 channels but leaves 4 at 4; mode -1 keeps the source's count; mode 0
  // gives 1.
  const int to = colorMode == 0 || (colorMode < 0 && from == 1) ? 1 : from == 1 ? 3 : from;
  if (!Create(source.cols, source.rows, to * 8, origin)) return;
  if (to == from)
    source.copyTo(image_);
  else if (to == 3)
    cv::cvtColor(source, image_, cv::COLOR_GRAY2BGR);
  else
    cv::cvtColor(source, image_, from == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
}

void CvvImage::Destroy() {
  image_.release();
  roi_ = {};
}

void CvvImage::Fill(std::uint32_t colour) {
  if (image_.empty()) return;
  // 0x00FF8000 gives blue 00, green 80, red FF; a grey image takes only the lowest byte, 00.
  image_.setTo(cv::Scalar(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, colour >> 24));
}

// With origin 1, part.y counts from the picture's bottom row. The unflipped result shares the held
// pixels; the flipped one has its own.
cv::Mat CvvImage::upright(const cv::Rect& part) const {
  // Bottom-up images are stored with the picture's last row first.
  if (origin_ == 0) return image_(part);
  cv::Mat flipped;
  cv::flip(image_(part), flipped, 0);
  return flipped;
}

void CvvImage::Show(QPainter& painter, int x, int y, int width, int height, int fromX,
                    int fromY) const {
  if (image_.empty() || image_.depth() != CV_8U) return;
  // The empty test above keeps the clamp's upper bound from going below 0. From x 600 of a
  // 640-wide image, a width of 100 becomes 40.
  fromX = std::clamp(fromX, 0, Width() - 1);
  fromY = std::clamp(fromY, 0, Height() - 1);
  width = std::max(0, std::min(width, Width() - fromX));
  height = std::max(0, std::min(height, Height() - fromY));
  if (width == 0 || height == 0) return;
  const cv::Mat part = upright(cv::Rect(fromX, fromY, width, height));
  painter.drawImage(QPoint(x, y), qImageView(part));
}

void CvvImage::Show(const QString& windowName) const {
  NamedImageWindows* host = namedImageWindows();
  if (!host || image_.empty() || image_.depth() != CV_8U) return;
  // The window keeps its own pixels: the holder's image may be replaced next.
  const QImage picture = qImageView(upright(cv::Rect(0, 0, Width(), Height()))).copy();
  if (!picture.isNull()) host->showImage(windowName, picture);
}

void CvvImage::DrawToHDC(QPainter& painter, const RectLTRB* rect) const {
  if (!rect || image_.empty() || image_.depth() != CV_8U) return;
  const cv::Rect whole(0, 0, Width(), Height());
  // SetROI checks nothing, so the region is clipped here; one wholly outside the image draws
  // nothing.
  const cv::Rect part = roi_.empty() ? whole : (roi_ & whole);
  if (part.empty()) return;
  const int left = std::min(rect->left, rect->right), right = std::max(rect->left, rect->right);
  const int top = std::min(rect->top, rect->bottom), bottom = std::max(rect->top, rect->bottom);
  const int width = right - left, height = bottom - top;
  if (width == part.width && height == part.height) {
    Show(painter, left, top, width, height, part.x, part.y);
    return;
  }
  // cv::resize throws on an empty target size.
  if (width == 0 || height == 0) return;
  // Shrinking averages (what a halftone blit gives); growing repeats pixels,
  // so that a magnified sensor pixel stays one sharp block.
  cv::Mat scaled;
  // Width alone picks the method: a 640 x 480 part drawn into 320 x 960 is averaged although it
  // grows in height.
  cv::resize(upright(part), scaled, cv::Size(width, height), 0, 0,
             width < part.width ? cv::INTER_AREA : cv::INTER_NEAREST);
  painter.drawImage(QPoint(left, top), qImageView(scaled));
}
