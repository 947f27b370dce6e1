/*
 * Composes the camera's reply datagrams. Each reply text goes through padded(), which fixes its
 * length; binary values are then written over the zero padding at set byte positions.
 */
#include "camsim/SimReplies.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace simreplies {

namespace {

// Rounds to the nearest integer and limits it to the signed 16-bit range before the cast, so 40000
// becomes 32767 instead of wrapping to a negative number. The high byte goes first: -2 is stored
// as FF FE. Both bytes must already exist in the reply.
void putSigned16(QByteArray& reply, int at, double value) {
  const long v = std::lround(value);
  const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(v < -32768  ? -32768
                                                                         : v > 32767 ? 32767
                                                                                     : v));
  reply[at] = static_cast<char>(word >> 8);
  reply[at + 1] = static_cast<char>(word & 0xFF);
}

}  // namespace

QByteArray padded(QByteArray text) {
  text.resize(kReplyBytes, '\0');
  return text;
}

QByteArray alignment(int x, int y, int sizeDelta) {
  return padded("RI" + QByteArray::number(x) + ',' + QByteArray::number(y) + ',' +
                QByteArray::number(sizeDelta) + ',');
}

// The second remainder keeps negative input to one digit: -3 gives -3, then 7, while 12 gives 2.
QByteArray alive(int digit) { return padded("A" + QByteArray::number(((digit % 10) + 10) % 10)); }

QByteArray temperatureOffset(float degrees) {
  // Fixed width, zero-filled and without a leading blank, so that the last nine
  // characters are exactly the number: "0000001.5", "-000002.0".
  char value[32];
  std::snprintf(value, sizeof value, "%09.1f", static_cast<double>(degrees));
  QByteArray number(value);
  if (number.size() > 9) number = number.right(9);
  return padded("QC00M05I" + number);
}

QByteArray range(int rangeCode, bool highRange) {
  static const char kLetters[] = {'A', 'E', 'C', 'G'};  // codes 0, 1, 2, 3
  // A code outside 0 to 3 falls back to 'A'.
  const char letter = rangeCode >= 0 && rangeCode <= 3 ? kLetters[rangeCode] : 'A';
  QByteArray text("QC00M02I");
  text += highRange ? '5' : '0';
  text += letter;
  return padded(text);
}

QByteArray compensation(bool on) {
  QByteArray reply = padded("QC00M15I");
  // Off is a zero byte, not the character '0'.
  reply[8] = on ? '1' : '\0';
  return reply;
}

QByteArray compensationValues(float gain, float rawOffset, float referenceDegrees) {
  QByteArray reply = padded("QC00M16I0");
  // A gain of 1.0 becomes 1000, sent as 03 E8.
  putSigned16(reply, 9, static_cast<double>(gain) * 1000.0);
  putSigned16(reply, 11, static_cast<double>(rawOffset));
  putSigned16(reply, 13, static_cast<double>(referenceDegrees) * 100.0);
  return reply;
}

QByteArray lightState(bool on) { return padded(QByteArray("QC00C04I") + (on ? 'N' : 'F')); }

}  // namespace simreplies
