/*
 * Builds device-independent bitmap blocks by hand and checks the size worked out from a header,
 * the packing of a picture to 24 bits and back, and what reaches the clipboard. Valid blocks are
 * compared byte by byte or pixel by pixel, while refused ones must leave earlier clipboard text in
 * place. The clipboard tests go through QGuiApplication::clipboard(), so the application object
 * has to exist before they run.
 */
#include "review/PutDibOnClipboard.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace {

// Fields not written here stay zero, the image size and colour count among them, so a block's size
// has to come from width, height and bits. A negative height passes through quint32 as two's
// complement.
QByteArray dibHeader(int width, int height, int bits, int compression = 0) {
  QByteArray h(40, '\0');
  auto put32 = [&](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) h[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  put32(0, 40);
  put32(4, quint32(width));
  put32(8, quint32(height));
  h[12] = 1;
  h[14] = char(bits);
  put32(16, quint32(compression));
  return h;
}

const unsigned char* bytes(const QByteArray& b) {
  return reinterpret_cast<const unsigned char*>(b.constData());
}

TEST(PutDibOnClipboard, BlockSizesFollowTheHeader) {
  struct Case {
    int width, height, bits;
    qint64 expected;
  };
  // The first case is 318 * 3 = 954 bytes a row, padded to 956; 956 * 238 + 40 = 227568. The 8-bit
  // case is 40 + 256 * 4 + 2 * 4 = 1072.
  const Case cases[] = {
      {318, 238, 24, 227568},  // rows of 954 bytes padded to 956
      {638, 200, 24, 383240},
      {3, 2, 8, 1072},           // 256-entry palette, rows of 3 padded to 4
      {4, -2, 24, 40 + 12 * 2},  // top row first
  };
  for (const Case& c : cases) {
    const QByteArray h = dibHeader(c.width, c.height, c.bits);
    EXPECT_EQ(packedDibBytes(bytes(h), h.size()), c.expected) << c.width << "x" << c.height;
  }
}

TEST(PutDibOnClipboard, ReportPictureBlockHasTheReportsHeaderAndRowsBottomFirst) {
  QImage picture(318, 238, QImage::Format_RGB888);
  for (int y = 0; y < 238; ++y)
    for (int x = 0; x < 318; ++x) picture.setPixel(x, y, qRgb(x % 256, y, (x + y) % 256));
  const QByteArray block = packDib24(picture);
  ASSERT_EQ(block.size(), 227568);
  auto u32 = [&](int at) {
    quint32 v = 0;
    // The quint8 cast keeps bytes above 127 from being sign-extended into the higher bits.
    for (int i = 3; i >= 0; --i) v = v << 8 | quint8(block[at + i]);
    return v;
  };
  // size, width, height, planes|bits, compression, image size, resolution x/y, colours
  const quint32 header[] = {40, 318, 238, 1 | 24 << 16, 0, 227528, 3780, 3780, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(u32(4 * i), header[i]) << "field at " << 4 * i;
  // The first stored row is the picture's bottom row, blue first; rows are 956 bytes.
  EXPECT_EQ(quint8(block[40]), (0 + 237) % 256);
  EXPECT_EQ(quint8(block[41]), 237);
  EXPECT_EQ(quint8(block[42]), 0);
  EXPECT_EQ(quint8(block[40 + 956 + 2]), 0);
  EXPECT_EQ(quint8(block[40 + 956 + 1]), 236);
  EXPECT_EQ(packedDibToImage(bytes(block), block.size()).convertToFormat(QImage::Format_RGB888),
            picture);
}

TEST(PutDibOnClipboard, RefusedBlocksLeaveTheClipboardAlone) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  struct Case {
    const char* what;
    QByteArray block;
  };
  QByteArray shortBlock = dibHeader(3, 2, 8);
  shortBlock.resize(1071);
  // The 64 spare bytes exceed what a 2 x 2 picture needs, so the format cases cannot fail for
  // length. The absurd height needs 8 * 2^30 bytes, which would wrap to 0 in 32-bit arithmetic.
  const Case cases[] = {
      {"16 bits", dibHeader(2, 2, 16) + QByteArray(64, '\0')},
      {"32 bits", dibHeader(2, 2, 32) + QByteArray(64, '\0')},
      {"compressed", dibHeader(2, 2, 24, 1) + QByteArray(64, '\0')},
      {"one byte short of its rows", shortBlock},
      {"zero width", dibHeader(0, 2, 24) + QByteArray(64, '\0')},
      {"absurd height", dibHeader(2, 1 << 30, 24) + QByteArray(64, '\0')},
      {"header cut", dibHeader(2, 2, 24).left(30)},
  };
  for (const Case& c : cases) {
    // Set anew for each case, so one case's outcome cannot hide another's.
    clipboard->setText(QStringLiteral("keep"));
    EXPECT_FALSE(PutDibOnClipboard(bytes(c.block), c.block.size())) << c.what;
    EXPECT_EQ(clipboard->text(), QStringLiteral("keep")) << c.what;
  }
  EXPECT_FALSE(PutDibOnClipboard(nullptr, 0));
}

TEST(PutDibOnClipboard, EightBitBlockPaintsThroughItsPalette) {
  QByteArray block = dibHeader(3, 2, 8);
  QByteArray palette(1024, '\0');
  palette[4 * 7 + 2] = char(200);  // entry 7: red 200 (blue, green, red, zero)
  palette[4 * 9 + 0] = char(90);   // entry 9: blue 90
  block += palette;
  // Bottom row first: the stored first row is the picture's lower row.
  block += QByteArray("\x07\x09\x07\x00", 4);
  // The length is given because the padding byte is a zero, at which a plain C string would end.
  block += QByteArray("\x09\x09\x09\x00", 4);
  ASSERT_EQ(block.size(), 1072);
  ASSERT_TRUE(PutDibOnClipboard(bytes(block), block.size()));
  const QImage image = QGuiApplication::clipboard()->image();
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 90));
  EXPECT_EQ(image.pixel(0, 1), qRgb(200, 0, 0));
  EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 90));
  EXPECT_EQ(image.pixel(2, 1), qRgb(200, 0, 0));
}

}  // namespace
