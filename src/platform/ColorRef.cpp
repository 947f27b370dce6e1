/*
 * Converts packed colours to and from QColor by masking and shifting bytes: 0x00FF8000 gives red
 * 0, green 128, blue 255, and packs back unchanged.
 */
#include "platform/ColorRef.h"

namespace colorref {

QColor toQColor(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFFu), static_cast<int>((bgr >> 8) & 0xFFu),
                static_cast<int>((bgr >> 16) & 0xFFu));
}

std::uint32_t fromQColor(const QColor& color) {
  const QRgb rgb = color.rgb();
  return static_cast<std::uint32_t>(qRed(rgb)) | (static_cast<std::uint32_t>(qGreen(rgb)) << 8) |
         (static_cast<std::uint32_t>(qBlue(rgb)) << 16);
}

}  // namespace colorref
