#include "links/MeterLine.h"

#include "platform/TextNumber.h"

QByteArray MeterLine(int channel, float maximumDegrees) {
  const float volts = maximumDegrees * 5.0f / 200.0f;
  // A full stop whatever the process locale: the module reads no other.
  return "20 set vout" + QByteArray::number(channel) + ' ' +
         textnum::fixed(static_cast<double>(volts), 3).toLatin1() + '\r';
}
