#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <opencv2/core.hpp>
#include <vector>

// Labels for cell overlays, drawn exactly as DrawTextToImage draws them, with
// the text pixels of each (text, height, colour) kept after the first use.
// Rendering a label through the font engine costs tens of microseconds, and a
// page of 49 cells redraws the same ROI numbers, level labels and often the
// same values at 15 frames a second; copying kept pixels costs almost nothing.
//
// Holds at most its capacity of labels and starts afresh when full, so a
// stream of ever new values cannot grow it. One cache per thread that draws:
// a window's (UI thread) or a unit worker's.
class LabelCache {
 public:
  static constexpr int kMaxEntries = 4096;

  explicit LabelCache(int capacity = kMaxEntries) : capacity_(capacity) {}

  // Same result as DrawTextToImage(image, image, text, height, x, y, colour)
  // on an 8-bit image of 3 or 4 channels; other images are left alone.
  void draw(cv::Mat& image, const QString& text, int height, int x, int y,
            const cv::Scalar& colour);

  // The width of `text` at `height` as DrawTextToImage writes it.
  int textWidth(const QString& text, int height);

  int size() const { return static_cast<int>(entries_.size()); }
  void clear() {
    entries_.clear();
    widths_.clear();
  }

 private:
  struct Key {
    QString text;
    int height;
    quint32 colour;
    bool operator==(const Key&) const = default;
  };
  friend size_t qHash(const Key& key, size_t seed) {
    return qHashMulti(seed, key.text, key.height, key.colour);
  }
  struct Label {
    int width = 0;
    int height = 0;
    std::vector<cv::Point> pixels;  // text pixels, row by row
  };
  const Label& find(const QString& text, int height, const cv::Scalar& colour);

  int capacity_;
  QHash<Key, Label> entries_;
  QHash<QPair<QString, int>, int> widths_;
};
