#pragma once

#include <QByteArray>

// The camera's reply datagrams: text padded with zero bytes to kReplyBytes.
// Query replies echo "QC0" and the kind (bytes 0-6 or 0-7) and put the value
// from byte 8 on.
namespace simreplies {

constexpr int kReplyBytes = 32;

// "RI" + "x,y,delta,"
QByteArray alignment(int x, int y, int sizeDelta);
// "A" + one digit
QByteArray alive(int digit);
// M05: the offset as a nine-character decimal at the end of the text.
QByteArray temperatureOffset(float degrees);
// M02: byte 8 '5' for the high range, byte 9 the range letter.
QByteArray range(int rangeCode, bool highRange);
// M15I: byte 8 zero for compensation off.
QByteArray compensation(bool on);
// M16I: gain x 1000, raw offset and reference temperature x 100, signed
// big-endian 16-bit at bytes 9-10, 11-12 and 13-14.
QByteArray compensationValues(float gain, float rawOffset, float referenceDegrees);
// C04I: byte 8 'N' or 'F'.
QByteArray lightState(bool on);

// Pads (or cuts) a reply text to the fixed reply length.
QByteArray padded(QByteArray text);

}  // namespace simreplies
