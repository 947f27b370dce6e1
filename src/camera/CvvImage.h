#pragma once

#include <QString>
#include <cstdint>
#include <opencv2/core/mat.hpp>

class QPainter;

// A rectangle given by its edges, as windows pass them; it may come
// unnormalised (right left of left, bottom above top).
struct RectLTRB {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Holds one 8-bit image of 1, 3 or 4 channels (or none) and draws it with a
// QPainter, one to one or stretched. Holders are plain members of the windows
// that own them and are used on that window's thread. The holder owns its
// image; copying a holder would share it, so holders only move.
class CvvImage {
 public:
  CvvImage() = default;
  ~CvvImage() = default;
  CvvImage(const CvvImage&) = delete;
  CvvImage& operator=(const CvvImage&) = delete;
  CvvImage(CvvImage&&) noexcept = default;
  CvvImage& operator=(CvvImage&&) noexcept = default;

  // bitsPerPixel 8, 24 or 32; width and height 0 to 9999; origin 0 (rows top
  // down) or 1 (bottom up). Keeps the held image when its size and bits
  // already match. False, with the held image unchanged, for any other value.
  // True when an image is held afterwards.
  bool Create(int width, int height, int bitsPerPixel, int origin = 0);

  // colorMode is OpenCV's read mode: -1 as stored, 0 grey, 1 colour. False
  // when the file cannot be read (the held image is then unchanged).
  bool Load(const QString& fileName, int colorMode = 1);
  // Loads only the part of the file's image inside the rectangle, clipped to
  // the image; a zero width or height means the whole image. False for a
  // negative size or a rectangle wholly outside the image.
  bool LoadRect(const QString& fileName, int colorMode, cv::Rect rect);
  bool LoadRect(const QString& fileName, int colorMode, RectLTRB rect);
  // The format follows the extension. False when nothing is held or OpenCV
  // cannot write the file.
  bool Save(const QString& fileName) const;

  // Converts a copy into the holder: grey for colorMode 0 (and for a negative
  // mode with a grey source), otherwise 3 channels for a grey source and the
  // source's own channels for 3 or 4. Nothing for an empty source or one of
  // another channel count.
  void CopyOf(const cv::Mat& image, int colorMode = 1);
  void CopyOf(const CvvImage& other, int colorMode = 1);
  void Destroy();
  // Channel 0 takes bits 0-7 of colour, channel 1 bits 8-15, and so on.
  void Fill(std::uint32_t colour);

  // Draws the part from (fromX, fromY) of size width x height one to one at
  // (x, y). The start is clamped into the image and the size cut to what
  // remains of it.
  void Show(QPainter& painter, int x, int y, int width, int height, int fromX = 0,
            int fromY = 0) const;
  // Shows the whole image in the top-level window named `windowName` (one
  // window per name, reused by the next call), through the host the window
  // layer installed (NamedImageWindows); nothing without a host or an 8-bit
  // image.
  void Show(const QString& windowName) const;
  // Draws the region of interest (the whole image when none is set) into the
  // rectangle after normalising it: one to one when the sizes match, smoothed
  // when the rectangle is narrower than the part, pixels repeated otherwise.
  // Nothing for a null rectangle.
  void DrawToHDC(QPainter& painter, const RectLTRB* rect) const;

  cv::Mat& GetImage() { return image_; }
  const cv::Mat& GetImage() const { return image_; }
  int Width() const { return image_.cols; }
  int Height() const { return image_.rows; }
  int Bpp() const { return image_.empty() ? 0 : image_.channels() * 8; }
  int Origin() const { return origin_; }
  // The region DrawToHDC draws; an empty rectangle means the whole image.
  void SetROI(cv::Rect roi) { roi_ = roi; }
  void ResetROI() { roi_ = {}; }

 private:
  void copyFrom(cv::Mat source, int colorMode, int origin);
  // The part of the image (in stored rows) the right way up for the screen.
  cv::Mat upright(const cv::Rect& part) const;

  cv::Mat image_;
  int origin_ = 0;
  cv::Rect roi_;
};
