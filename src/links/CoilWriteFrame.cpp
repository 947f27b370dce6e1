/*
 * Fills the coil and its state into an otherwise fixed request.
 */
#include "links/CoilWriteFrame.h"

QByteArray CoilWriteFrame(int coil, bool on) {
  // Coil 3 on ends 05 00 03 FF 00.
  const char bytes[12] = {0x01,
                          0x02,
                          0x00,
                          0x00,
                          0x00,
                          0x06,
                          0x01,
                          0x05,
                          0x00,
                          static_cast<char>(coil & 0xFF),
                          static_cast<char>(on ? 0xFF : 0x00),
                          0x00};
  // The explicit size keeps the zero bytes.
  return QByteArray(bytes, sizeof bytes);
}
