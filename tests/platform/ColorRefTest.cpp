/*
 * Checks the conversion between a 32-bit 0x00BBGGRR value and QColor in both directions:
 * 0x00123456 gives red 0x56, green 0x34, blue 0x12.
 */
#include "platform/ColorRef.h"

#include <gtest/gtest.h>

TEST(ColorRef, RedIsTheLowestByte) {
  struct Case {
    std::uint32_t bgr;
    int r, g, b;
  } cases[] = {
      {0x000000FF, 255, 0, 0},     {0x0000FF00, 0, 255, 0},        {0x00FF0000, 0, 0, 255},
      {0x00404040, 64, 64, 64},    {0x00C8C8C8, 200, 200, 200},    {0x00696969, 105, 105, 105},
      {0x00F0F0F0, 240, 240, 240}, {0x00123456, 0x56, 0x34, 0x12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bgr);
    const QColor color = colorref::toQColor(c.bgr);
    EXPECT_EQ(color.red(), c.r);
    EXPECT_EQ(color.green(), c.g);
    EXPECT_EQ(color.blue(), c.b);
    EXPECT_EQ(color.alpha(), 255);
    EXPECT_EQ(colorref::fromQColor(color), c.bgr);
  }
}

// Bits 24 to 31 are dropped on the way to QColor and alpha 0x10 on the way back, so neither
// survives a round trip.
TEST(ColorRef, TopByteAndAlphaCarryNoColour) {
  EXPECT_EQ(colorref::toQColor(0x80123456), colorref::toQColor(0x00123456));
  EXPECT_EQ(colorref::fromQColor(QColor(0x56, 0x34, 0x12, 0x10)), 0x00123456u);
}
