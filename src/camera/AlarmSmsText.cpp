/*
 * Joins camera name and one-decimal temperature into one newline-terminated message, keeping no
 * state.
 */
#include "camera/AlarmSmsText.h"

#include "platform/TextNumber.h"

QString AlarmSmsText(const QString& cameraName, float temperature) {
  return u'[' + cameraName + u' ' + textnum::fixed(temperature, 1) +
         QStringLiteral("이상온도감지!]\n");
}
