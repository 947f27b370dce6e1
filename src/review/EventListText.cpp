/*
 * Walks the listed entries of the log and joins them into one text for export.
 */
#include "review/EventListText.h"

#include "platform/TextNumber.h"
#include "review/ReviewEventLog.h"

QByteArray eventListText(const ReviewEventLog& log) {
  QString text;
  for (int k = 0; k < log.listedCount(); ++k) {
    const EventRecord& e = log.entry(k);
    // Widened to 64 bits so that adding 1 cannot overflow; a CAM of -1 prints as CAM:0.
    text += e.DATE + u' ' + e.TIME + QStringLiteral(" CAM:") + QString::number(qint64(e.CAM) + 1) +
            QStringLiteral(" ROI:") + QString::number(qint64(e.ROI) + 1) +
            QStringLiteral(" Temp:") + textnum::fixed(double(e.TEMP), 1) + QStringLiteral(" \n");
  }
  return text.toLocal8Bit();
}
