/*
 * Builds one ROI's list row, starting with the number and five empty cells so that a disabled slot
 * can return early with all six columns; modes other than 0 and 1 show as AVG.
 */
#include "monitor/RoiListText.h"

#include "platform/TextNumber.h"

QStringList RoiListRow(int slot, const RoiSetting& roi, float deltaReference, bool deltaUse) {
  QStringList row{QString::number(slot + 1), {}, {}, {}, {}, {}};
  if (!roi.ENABLE) return row;
  row[1] = QStringLiteral("(%1,%2) (%3,%4)").arg(roi.SX).arg(roi.SY).arg(roi.EX).arg(roi.EY);
  row[2] = roi.MODE == 0   ? QStringLiteral("MAX")
           : roi.MODE == 1 ? QStringLiteral("MIN")
                           : QStringLiteral("AVG");
  row[3] = textnum::fixed(roi.LV1, 1);
  row[4] = textnum::fixed(roi.LV2, 1);
  row[5] = deltaUse ? textnum::fixed(deltaReference, 1) : QStringLiteral("-");
  return row;
}
