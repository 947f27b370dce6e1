/*
 * Checks the text cells of one ROI list row: a zero-based index shown counting from 1, and blanks
 * for a disabled ROI.
 */
#include "monitor/RoiListText.h"

#include <gtest/gtest.h>

namespace {

TEST(RoiListText, RowsShowEnabledRoisAndTheirReferencesOnlyWithDeltaUse) {
  RoiSetting r;
  // 75.25 is exact in binary, so one decimal is a tie, which goes to the even digit: 75.2.
  r.SX = 3, r.SY = 4, r.EX = 30, r.EY = 40, r.LV1 = 75.25f, r.LV2 = 120.0f, r.ENABLE = 1;
  struct Case {
    int mode;
    bool deltaUse;
    QStringList row;
  } cases[] = {
      {0, false, {"5", "(3,4) (30,40)", "MAX", "75.2", "120.0", "-"}},
      {1, true, {"5", "(3,4) (30,40)", "MIN", "75.2", "120.0", "36.6"}},
      {5, true, {"5", "(3,4) (30,40)", "AVG", "75.2", "120.0", "36.6"}},
  };
  for (const Case& c : cases) {
    r.MODE = c.mode;
    EXPECT_EQ(RoiListRow(4, r, 36.6f, c.deltaUse), c.row) << c.mode;
  }
  r.ENABLE = 0;
  EXPECT_EQ(RoiListRow(19, r, 36.6f, true), (QStringList{"20", "", "", "", "", ""}));
}

}  // namespace
