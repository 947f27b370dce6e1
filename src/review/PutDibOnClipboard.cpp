/*
 * Converts between packed bitmap blocks and QImage and puts such a block on the clipboard. The
 * reading side goes through readHeader, which accepts or refuses the header and derives the row
 * stride, the pixel offset and the total size; packedDibToImage then checks that total against the
 * buffer before it touches palette or pixels. packDib24 goes the other way and writes the 24-bit
 * form.
 */
#include "review/PutDibOnClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace {

constexpr qint64 kHeaderBytes = 40;
constexpr qint64 kPaletteBytes = 1024;
// Far beyond any picture of the report; keeps the size arithmetic in range.
constexpr qint64 kMaxSidePx = 20000;

constexpr quint32 kPixelsPerMetre = 3780;  // 96 per inch

void put32(QByteArray& b, int at, quint32 v) {
  // Lowest byte first whatever the host's byte order: 3780 is 0x0EC4 and is stored as C4 0E 00 00.
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

quint32 u32(const unsigned char* p) {
  return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 u16(const unsigned char* p) { return quint16(p[0] | p[1] << 8); }

struct DibHeader {
  qint64 width = 0;
  qint64 height = 0;  // negative: top row first
  int bits = 0;
  qint64 stride = 0;
  qint64 pixelsAt = 0;
  qint64 total = 0;
};

bool readHeader(const unsigned char* dib, qsizetype sizeBytes, DibHeader* h) {
  if (!dib || sizeBytes < kHeaderBytes) return false;
  if (u32(dib) != kHeaderBytes) return false;
  h->width = static_cast<qint32>(u32(dib + 4));
  h->height = static_cast<qint32>(u32(dib + 8));
  h->bits = u16(dib + 14);
  const quint32 compression = u32(dib + 16);
  if ((h->bits != 8 && h->bits != 24) || compression != 0) return false;
  // Bounded before the size arithmetic: the largest block, 20000 by 20000 at 24 bits, needs about
  // 1.2e9 bytes. The height may be negative but not zero.
  if (h->width < 1 || h->width > kMaxSidePx || h->height == 0 || std::llabs(h->height) > kMaxSidePx)
    return false;
  // Rounds a row up to a multiple of 4 bytes: 5 pixels take 5 bytes at 8 bits and give 8, or 15
  // bytes at 24 bits and give 16.
  h->stride = 4 * ((h->width * h->bits / 8 + 3) / 4);
  h->pixelsAt = kHeaderBytes + (h->bits == 8 ? kPaletteBytes : 0);
  h->total = h->pixelsAt + h->stride * std::llabs(h->height);
  return true;
}

}  // namespace

qint64 packedDibBytes(const unsigned char* dib, qsizetype sizeBytes) {
  DibHeader h;
  return readHeader(dib, sizeBytes, &h) ? h.total : -1;
}

QImage packedDibToImage(const unsigned char* dib, qsizetype sizeBytes) {
  DibHeader h;
  if (!readHeader(dib, sizeBytes, &h) || sizeBytes < h.total) return QImage();
  const int width = static_cast<int>(h.width);
  const int height = static_cast<int>(std::llabs(h.height));
  QImage image(width, height, h.bits == 8 ? QImage::Format_Indexed8 : QImage::Format_BGR888);
  if (image.isNull()) return QImage();
  if (h.bits == 8) {
    QList<QRgb> colours(256);
    for (int i = 0; i < 256; ++i) {
      const unsigned char* e = dib + kHeaderBytes + 4 * i;
      colours[i] = qRgb(e[2], e[1], e[0]);
    }
    image.setColorTable(colours);
  }
  // Counts pixel bytes without the padding, so the block's stride and QImage's own need not agree.
  const qsizetype rowBytes = static_cast<qsizetype>(h.width * h.bits / 8);
  for (int y = 0; y < height; ++y) {
    // A positive height means the bottom row is stored first: with 3 rows, picture row 0 comes
    // from stored row 2.
    const int sourceRow = h.height > 0 ? height - 1 - y : y;
    std::memcpy(image.scanLine(y), dib + h.pixelsAt + h.stride * sourceRow, rowBytes);
  }
  return image;
}

QByteArray packDib24(const QImage& picture) {
  if (picture.isNull()) return QByteArray();
  const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
  const int width = bgr.width();
  const int height = bgr.height();
  const qint64 stride = 4 * ((qint64(width) * 3 + 3) / 4);
  // Zero filled, so the header fields not set below, compression among them, read as 0, and so
  // does the row padding.
  QByteArray block(kHeaderBytes + stride * height, '\0');
  put32(block, 0, kHeaderBytes);
  put32(block, 4, quint32(width));
  put32(block, 8, quint32(height));
  block[12] = 1;
  block[14] = 24;
  put32(block, 20, quint32(stride * height));
  put32(block, 24, kPixelsPerMetre);
  put32(block, 28, kPixelsPerMetre);
  for (int y = 0; y < height; ++y)
    std::memcpy(block.data() + kHeaderBytes + stride * (height - 1 - y), bgr.constScanLine(y),
                size_t(width) * 3);
  return block;
}

bool PutDibOnClipboard(const unsigned char* dib, qsizetype sizeBytes) {
  QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::clipboard()
                              : nullptr;
  if (!clipboard) return false;
  const QImage image = packedDibToImage(dib, sizeBytes);
  if (image.isNull()) return false;
  clipboard->setImage(image);
  return true;
}
