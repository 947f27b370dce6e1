#include "camera/DrawTextToImage.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <opencv2/core.hpp>

#include "camera/MatImage.h"

namespace {

// What a cell height of 0 stands for: the usual label size of the views.
constexpr int kDefaultCellHeight = 16;

// The text box's background. Never a text colour in practice, so text pixels
// are found by colour alone.
const QColor kBackground(0xFF, 0xFE, 0xEF);

bool fontsAvailable() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

std::uint8_t component(const cv::Scalar& colour, int i) {
  return cv::saturate_cast<std::uint8_t>(colour[i]);
}

}  // namespace

QFont TextFont(int cellHeight) {
  // A negative height asks for the glyphs' own height rather than the line's.
  const bool glyphHeight = cellHeight < 0;
  const int wanted = cellHeight == 0 ? kDefaultCellHeight : std::abs(cellHeight);
  QFont font;
  // Digits and Latin letters from DejaVu Sans, whose decimal point stays a
  // point down to the 12-pixel labels of the colour bar (NanumGothic's turns
  // into a comma there); Hangul from NanumGothic.
  font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("NanumGothic")});
  font.setWeight(QFont::ExtraBold);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  // Edge pixels blended with the background would not be copied, so glyphs
  // are drawn solid.
  font.setStyleStrategy(QFont::NoAntialias);
  font.setPixelSize(wanted);
  if (!glyphHeight) {
    const int line = QFontMetrics(font).height();
    if (line > wanted) font.setPixelSize(std::max(1, wanted * wanted / line));
  }
  return font;
}

QImage RenderTextBitmap(const QString& text, const cv::Scalar& colour, int fontHeight) {
  if (text.isEmpty() || !fontsAvailable()) return {};
  const QFont font = TextFont(fontHeight);
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(text);
  const int height = metrics.height();
  if (width <= 0 || height <= 0) return {};

  QImage bitmap(width, height, QImage::Format_RGB32);
  bitmap.fill(kBackground);
  QPainter painter(&bitmap);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(font);
  painter.setPen(QColor(component(colour, 2), component(colour, 1), component(colour, 0)));
  painter.drawText(0, metrics.ascent(), text);
  painter.end();
  return bitmap;
}

cv::Mat BitmapToImage(const QImage& bitmap) {
  if (bitmap.isNull()) return {};
  QImage converted;
  switch (bitmap.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_Grayscale8:
      converted = bitmap;
      break;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      converted = bitmap.convertToFormat(QImage::Format_Grayscale8);
      break;
    default:
      converted = bitmap.convertToFormat(QImage::Format_RGB32);
      break;
  }
  // matView needs a writable QImage; the clone gives the image its own pixels.
  return matView(converted).clone();
}

void DrawTextToImage(const cv::Mat& src, cv::Mat& dst, const QString& text, int fontHeight, int x,
                     int y, const cv::Scalar& colour) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (src.empty() || src.depth() != CV_8U) return;
  if (src.channels() > 1 && dst.data != src.data) src.copyTo(dst);
  if (dst.empty() || dst.depth() != CV_8U) return;
  // Only where both images are: a separate grey source is not copied into dst.
  const int right = std::min(src.cols, dst.cols);
  const int bottom = std::min(src.rows, dst.rows);
  if (x >= right || y >= bottom) return;

  const cv::Mat label = BitmapToImage(RenderTextBitmap(text, colour, fontHeight));
  if (label.empty() || label.channels() < 3) return;
  const std::uint8_t b = component(colour, 0), g = component(colour, 1), r = component(colour, 2);
  const int channels = std::min(dst.channels(), 3);
  const int rows = std::min(label.rows, bottom - y);
  const int cols = std::min(label.cols, right - x);
  const int step = label.channels();
  const int dstStep = dst.channels();
  for (int row = 0; row < rows; ++row) {
    const std::uint8_t* t = label.ptr<std::uint8_t>(row);
    std::uint8_t* d = dst.ptr<std::uint8_t>(y + row) + static_cast<std::ptrdiff_t>(x) * dstStep;
    for (int col = 0; col < cols; ++col, t += step, d += dstStep) {
      if (t[0] != b || t[1] != g || t[2] != r) continue;
      for (int c = 0; c < channels; ++c) d[c] = t[c];
    }
  }
}
