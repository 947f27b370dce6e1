#pragma once

#include <QByteArray>

// The analog-output module's command for one channel (0 to 3): the frame
// maximum as a voltage, 0 degrees 0 V to 200 degrees 5 V, not limited:
// "20 set vout<channel> <volts, 3 decimals>\r".
QByteArray MeterLine(int channel, float maximumDegrees);
