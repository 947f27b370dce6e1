#pragma once

#include <QString>

// The alarm SMS of a camera, "[<name> <temperature %.1f>이상온도감지!]\n": what
// the unit tick sends after the SMS delay and the popup's Send Message button
// sends at once.
QString AlarmSmsText(const QString& cameraName, float temperature);
