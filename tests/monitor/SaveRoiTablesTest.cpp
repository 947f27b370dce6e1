/*
 * Saves the ROI tables of a linked unit and reads both ini files back. The counts go to the main
 * file; ROIs, masks and delta references go to the ROI file, all under CAM6 for unit index 6.
 * Single values are looked up by key, while the raw text pins the order of the keys. A unit
 * without a link must leave neither file behind.
 */
#include "monitor/SaveRoiTables.h"

#include <gtest/gtest.h>

#include <QFile>
#include <mutex>

#include "UnitViewFixture.h"
#include "platform/IniFile.h"

namespace {

using SaveRoiTablesTest = monitortest::UnitViewFixture;

TEST_F(SaveRoiTablesTest, WritesCountsThenEveryRoiWithItsMaskInOrder) {
  CDlgLive& u = linkedUnit(6);
  {
    std::lock_guard<std::mutex> hold(u.m_lock);
    // The list does not start with SX: the third value, 3, is what SX_1 reads back.
    u.m_pLink->rois()[1] = RoiSetting{30, 40, 3, 4, 75.25f, 99.0f, 2, 1, 0};
    u.m_Mask[9] = MaskRect{1, 2, 11, 12};
    u.m_bMaskEnable[9] = 1;
    u.m_nRoiCnt = 2;  // counts as they stand, whatever the slots hold
    u.m_nMaskCnt = 1;
    u.m_fDeltaRef[1] = 31.25f;
  }
  ASSERT_TRUE(SaveRoiTables(u, view.m_strIniPath, view.m_strRoiPath));

  const IniFile main(view.m_strIniPath);
  EXPECT_EQ(main.value(u"CAM6", u"ROICNT"), QStringLiteral("2"));
  EXPECT_EQ(main.value(u"CAM6", u"MASKCNT"), QStringLiteral("1"));
  const QStringList mainKeys = main.text().split(u'\n').filter(u"CNT=");
  EXPECT_EQ(mainKeys, (QStringList{"ROICNT=2", "MASKCNT=1"}));

  const IniFile roi(view.m_strRoiPath);
  QStringList keys;
  for (const QString& line : roi.text().split(u'\n'))
    if (line.contains(u'=')) keys << line.section(u'=', 0, 0);
  QStringList expected;
  // Masks are interleaved: MASK_k follows EY_k for k up to 9, and the DELTA keys come last, 20 * 8
  // + 10 + 20 = 190 keys.
  for (int k = 0; k < 20; ++k) {
    for (const char* name : {"ENABLE_", "MODE_", "LV1_", "LV2_", "SX_", "SY_", "EX_", "EY_"})
      expected << QString::fromLatin1(name) + QString::number(k);
    if (k < 10) expected << QStringLiteral("MASK_%1").arg(k);
  }
  for (int k = 0; k < 20; ++k) expected << QStringLiteral("DELTA_%1").arg(k);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(roi.value(u"CAM6", u"LV1_1"), QStringLiteral("75.2"));
  EXPECT_EQ(roi.value(u"CAM6", u"SX_1"), QStringLiteral("3"));
  EXPECT_EQ(roi.value(u"CAM6", u"MODE_1"), QStringLiteral("2"));
  EXPECT_EQ(roi.value(u"CAM6", u"EX_0"), QStringLiteral("-1"));
  // The enable flag comes first, then the rectangle.
  EXPECT_EQ(roi.value(u"CAM6", u"MASK_9"), QStringLiteral("1,1,2,11,12"));
  EXPECT_EQ(roi.value(u"CAM6", u"MASK_0"), QStringLiteral("0,0,0,0,0"));
  EXPECT_EQ(roi.value(u"CAM6", u"DELTA_1"), QStringLiteral("31.2"));
  EXPECT_EQ(roi.value(u"CAM6", u"DELTA_0"), QStringLiteral("200.0"));
}

TEST_F(SaveRoiTablesTest, WritesNothingWithoutALink) {
  EXPECT_FALSE(SaveRoiTables(unit(6), view.m_strIniPath, view.m_strRoiPath));
  EXPECT_FALSE(QFile::exists(view.m_strRoiPath));
  EXPECT_FALSE(QFile::exists(view.m_strIniPath));
}

}  // namespace
