/*
 * Turns one raw device read into a trigger mask and a status text, keeping nothing between reads.
 */
#include "links/InputLineMessage.h"

namespace inputline {

uint8_t Triggers(const QByteArray& read) {
  if (read.size() < kMinTriggerBytes) return 0;
  uint8_t lines = 0;
  for (int k = 0; k < kLines; ++k) {
    if (read.at(2 * k) == 1 || read.at(2 * k + 1) == 1) lines |= static_cast<uint8_t>(1u << k);
  }
  return lines;
}

QString StatusText(const QByteArray& read) {
  QString text = QStringLiteral("1(%1):").arg(read.size());
  for (int i = 0; i < 9; ++i) {
    // The int8_t cast shows byte 0xFF as -1 even where plain char is unsigned.
    const int value = i < read.size() ? static_cast<int>(static_cast<int8_t>(read.at(i))) : 0;
    if (i > 0) text += QLatin1Char(' ');
    text += QString::number(value);
  }
  return text;
}

}  // namespace inputline
