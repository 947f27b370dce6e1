/*
 * Draws text by copying kept pixel positions, going through the font engine only for a text,
 * height and colour not seen yet. draw clips to the image and asks find for the label; textWidth
 * keeps its results in a separate map with the same capacity.
 */
#include "monitor/LabelCache.h"

#include <QFontMetrics>
#include <algorithm>

#include "camera/DrawTextToImage.h"

namespace {

std::uint8_t component(const cv::Scalar& colour, int i) {
  return cv::saturate_cast<std::uint8_t>(colour[i]);
}

}  // namespace

const LabelCache::Label& LabelCache::find(const QString& text, int height,
                                          const cv::Scalar& colour) {
  const std::uint8_t b = component(colour, 0), g = component(colour, 1), r = component(colour, 2);
  // Packed with blue lowest: b 1, g 2, r 3 gives 0x030201. Components are clamped to 0..255 first,
  // so 300 and 255 share a label.
  const Key key{text, height, quint32(b) | quint32(g) << 8 | quint32(r) << 16};
  auto it = entries_.constFind(key);
  if (it != entries_.constEnd()) return *it;

  // Clearing destroys every kept label, so a reference from find must not be used after the next
  // call.
  if (entries_.size() >= capacity_) entries_.clear();
  Label label;
  const cv::Mat bitmap = BitmapToImage(RenderTextBitmap(text, colour, height));
  if (!bitmap.empty() && bitmap.channels() >= 3) {
    label.width = bitmap.cols;
    label.height = bitmap.rows;
    const int step = bitmap.channels();
    for (int y = 0; y < bitmap.rows; ++y) {
      const std::uint8_t* t = bitmap.ptr<std::uint8_t>(y);
      for (int x = 0; x < bitmap.cols; ++x, t += step)
        if (t[0] == b && t[1] == g && t[2] == r) label.pixels.emplace_back(x, y);
    }
  }
  // A text that gave no bitmap is kept too, as a label without pixels, and is not rendered again.
  return *entries_.insert(key, std::move(label));
}

int LabelCache::textWidth(const QString& text, int height) {
  const QPair<QString, int> key(text, height);
  auto it = widths_.constFind(key);
  if (it != widths_.constEnd()) return *it;
  if (widths_.size() >= capacity_) widths_.clear();
  const int width = QFontMetrics(TextFont(height)).horizontalAdvance(text);
  widths_.insert(key, width);
  return width;
}

void LabelCache::draw(cv::Mat& image, const QString& text, int height, int x, int y,
                      const cv::Scalar& colour) {
  // A negative position moves the whole label to the edge and does not cut it: x = -10 draws from
  // 0.
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (image.empty() || image.depth() != CV_8U || image.channels() < 3) return;
  if (x >= image.cols || y >= image.rows) return;
  const Label& label = find(text, height, colour);
  const std::uint8_t b = component(colour, 0), g = component(colour, 1), r = component(colour, 2);
  const int right = image.cols - x, bottom = image.rows - y;
  const int channels = image.channels();
  for (const cv::Point& p : label.pixels) {
    // Pixels are stored row by row, so the first one below the image ends the loop, while one too
    // far right is only skipped because later rows may still fit.
    if (p.y >= bottom) break;
    if (p.x >= right) continue;
    std::uint8_t* d =
        image.ptr<std::uint8_t>(y + p.y) + static_cast<std::ptrdiff_t>(x + p.x) * channels;
    d[0] = b;
    d[1] = g;
    d[2] = r;
  }
}
