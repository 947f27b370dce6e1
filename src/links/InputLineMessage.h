#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// What the input-line device sends: bytes 2k and 2k + 1 are the pair of line
// k (0 to 4); a pair with a byte equal to 1 starts that line's measuring
// cycle. Only reads longer than 30 bytes are looked at for triggers.
namespace inputline {
inline constexpr int kReadBytes = 134;  // most read at a time
// Reads taken in one turn of the event loop; a device that sends without
// pause gets the rest read on later turns, between everyone else's.
inline constexpr int kReadsPerTurn = 64;
inline constexpr int kLines = 5;
inline constexpr int kMinTriggerBytes = 31;

// Bit k set: line k is triggered.
uint8_t Triggers(const QByteArray& read);

// "1(<bytes read>):" and bytes 0 to 8 as signed numbers; bytes the read did
// not reach count as 0.
QString StatusText(const QByteArray& read);
}  // namespace inputline
