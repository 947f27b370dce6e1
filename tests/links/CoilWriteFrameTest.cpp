#include "links/CoilWriteFrame.h"

#include <gtest/gtest.h>

TEST(CoilWriteFrame, OnAndOffFramesCarryTheCoilAndValue) {
  struct Case {
    int coil;
    bool on;
    QByteArray bytes;
  };
  const Case cases[] = {
      {3, true, QByteArray::fromHex("010200000006010500 03 FF00")},
      {0, false, QByteArray::fromHex("010200000006010500 00 0000")},
      {7, false, QByteArray::fromHex("010200000006010500 07 0000")},
      // The output address has one byte for the coil: its low byte is sent.
      {0x103, true, QByteArray::fromHex("010200000006010500 03 FF00")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CoilWriteFrame(c.coil, c.on).toHex(' '), c.bytes.toHex(' ')) << c.coil;
  }
}
