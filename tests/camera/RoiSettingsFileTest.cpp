/*
 * Checks how a unit's ROI, mask and delta reference settings are read from its section of an ini
 * file, and that the writer's output reads back the same. Most tests write the file into a
 * temporary program folder, call load(), then inspect the ROI table and the unit's members. Values
 * already in the unit matter, since a missing key leaves masks and references as they were, while
 * both counts are worked out again on each load. The last test calls the roifile functions
 * directly, without the unit's own mask reordering.
 */
#include "camera/RoiSettingsFile.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "camera/CDlgLive.h"
#include "platform/IniFile.h"

namespace {

// A unit on an 80 x 60 camera reading its section from a real ROI file.
class RoiFileTest : public ::testing::Test {
 protected:
  // The unit number selects the section, [CAM7]. The frame size must be set before load(), as the
  // corners are clamped against it.
  RoiFileTest() : unit(7) {
    unit.m_nWidth = 80;
    unit.m_nHeight = 60;
  }
  void writeSection(const QByteArray& body) {
    home.write(QStringLiteral("YRALumetRoi.ini"), "[CAM7]\n" + body);
  }
  void load() { unit.LoadRoiSettings(home.file(QStringLiteral("YRALumetRoi.ini")), rois); }

  testsupport::ProgramHome home;
  CDlgLive unit;
  RoiSetting rois[kRoiSlots];  // a new link's table
};

TEST_F(RoiFileTest, NoSectionKeepsDefaultsAndEarlierMasks) {
  // The file exists but holds only another camera's section, so its ENABLE_0=1 must not reach this
  // unit.
  home.write(QStringLiteral("YRALumetRoi.ini"), "[CAM6]\nENABLE_0=1\nSX_0=5\n");
  unit.m_nRoiCnt = 4;  // from ROICNT; replaced by the count of enabled slots
  unit.m_Mask[0] = {1, 2, 3, 4};
  unit.m_bMaskEnable[0] = 1;
  unit.m_nMaskCnt = 0;  // from MASKCNT; replaced by the count of enabled masks
  load();
  EXPECT_EQ(unit.m_nRoiCnt, 0);
  for (int k = 0; k < kRoiSlots; ++k) {
    EXPECT_EQ(rois[k].ENABLE, 0);
    EXPECT_EQ(rois[k].SX, -1);
    EXPECT_EQ(rois[k].EY, -1);
    EXPECT_FLOAT_EQ(unit.m_fDeltaRef[k], 200.0f);
  }
  EXPECT_EQ(unit.m_Mask[0].right, 3);
  EXPECT_EQ(unit.m_bMaskEnable[0], 1);
  EXPECT_EQ(unit.m_nMaskCnt, 1);
}

TEST_F(RoiFileTest, EnabledMasksTakeTheFirstSlotsAndGiveTheMaskCount) {
  // A mask line reads enable,left,top,right,bottom. Enabled masks move to the front in file order
  // and the disabled ones follow, each keeping its own flag: with 1 and 3 enabled out of 0 to 3,
  // the left edges 10,20,30,40 become 20,40,10,30 and the flags 1,7,0,0.
  struct Case {
    const char* body;
    int count;
    // left edge and enable flag of slots 0 to 3 after the load
    int left[4];
    int enable[4];
  } cases[] = {
      {"MASK_0=1,10,0,12,5\nMASK_1=1,20,0,22,5\n", 2, {10, 20, 0, 0}, {1, 1, 0, 0}},
      {"MASK_2=1,30,0,32,5\n", 1, {30, 0, 0, 0}, {1, 0, 0, 0}},
      {"MASK_0=0,10,0,12,5\nMASK_1=1,20,0,22,5\nMASK_2=0,30,0,32,5\nMASK_3=7,40,0,42,5\n",
       2,
       {20, 40, 10, 30},
       {1, 7, 0, 0}},
      {"MASK_0=0,10,0,12,5\n", 0, {10, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Masks without a key survive a load, so the previous case's rectangles and flags have to be
    // wiped first. The count starts at a wrong 5 to show that it is replaced.
    std::fill(std::begin(unit.m_Mask), std::end(unit.m_Mask), MaskRect{});
    std::fill(std::begin(unit.m_bMaskEnable), std::end(unit.m_bMaskEnable), 0);
    unit.m_nMaskCnt = 5;
    writeSection(c.body);
    load();
    EXPECT_EQ(unit.m_nMaskCnt, c.count);
    for (int m = 0; m < 4; ++m) {
      EXPECT_EQ(unit.m_Mask[m].left, c.left[m]) << m;
      EXPECT_EQ(unit.m_bMaskEnable[m], c.enable[m]) << m;
    }
  }
}

TEST_F(RoiFileTest, CountsOnlyEnableKeysWithANonZeroNumber) {
  writeSection(
      "ENABLE_0=0\nENABLE_1=abc\nENABLE_3=1\nENABLE_5=2\nENABLE_6=\n"
      "MODE_3=5\nLV1_3=55.5\nLV2_3=99.9\n");
  load();
  // Only slots 3 and 5 count; zero, text and an empty value all mean off. The number itself is
  // kept, so ENABLE_5=2 stays 2.
  EXPECT_EQ(unit.m_nRoiCnt, 2);
  EXPECT_EQ(rois[1].ENABLE, 0);
  EXPECT_EQ(rois[3].ENABLE, 1);
  EXPECT_EQ(rois[5].ENABLE, 2);
  EXPECT_EQ(rois[3].MODE, 5);
  EXPECT_FLOAT_EQ(rois[3].LV1, 55.5f);
  EXPECT_FLOAT_EQ(rois[3].LV2, 99.9f);
  EXPECT_FLOAT_EQ(rois[4].LV1, 80.0f);  // no key: the link's default
}

TEST_F(RoiFileTest, CornersAreClampedToTheFrame) {
  // End corners are exclusive and may equal the frame size, 80 or 60, while start corners must
  // name a real pixel and stop at 79 or 59. A written -1 becomes 0, unlike a missing key, which
  // leaves the unset -1.
  struct Case {
    const char* key;
    const char* value;
    int32_t RoiSetting::*field;
    int expected;
  } cases[] = {
      {"EX_0", "999", &RoiSetting::EX, 80}, {"EY_0", "999", &RoiSetting::EY, 60},
      {"EX_1", "80", &RoiSetting::EX, 80},  {"EY_1", "59", &RoiSetting::EY, 59},
      {"EX_2", "-4", &RoiSetting::EX, 0},   {"SX_3", "-1", &RoiSetting::SX, 0},
      {"SX_4", "80", &RoiSetting::SX, 79},  {"SY_4", "999", &RoiSetting::SY, 59},
      {"SX_5", "12", &RoiSetting::SX, 12},  {"SY_5", "0", &RoiSetting::SY, 0},
  };
  // All cases go into one section and one load. That works because no key occurs twice; the slot
  // is later taken from the digit after the underscore.
  QByteArray body;
  for (const Case& c : cases) body += QByteArray(c.key) + '=' + c.value + '\n';
  writeSection(body);
  load();
  for (const Case& c : cases) {
    const int slot = QByteArray(c.key).split('_')[1].toInt();
    EXPECT_EQ(rois[slot].*c.field, c.expected) << c.key << "=" << c.value;
  }
}

TEST_F(RoiFileTest, MasksAndReferences) {
  unit.m_fDeltaRef[1] = 55.0f;  // from an earlier link: kept when the key is missing
  unit.m_Mask[3] = {7, 7, 7, 7};
  // Missing numbers read as 0, so MASK_0 gets bottom 0, and numbers after the fifth are ignored.
  // MASK_2=x is a present key and overwrites its slot with zeros, whereas slot 3 has no key and
  // keeps its 7s. Masks 0 and 1 are already in front, so nothing moves.
  writeSection("MASK_0=1,10,10,20\nMASK_1=1,1,2,3,4,99\nMASK_2=x\nDELTA_0=36.6\n");
  load();
  EXPECT_EQ(unit.m_bMaskEnable[0], 1);
  EXPECT_EQ(unit.m_Mask[0].left, 10);
  EXPECT_EQ(unit.m_Mask[0].top, 10);
  EXPECT_EQ(unit.m_Mask[0].right, 20);
  EXPECT_EQ(unit.m_Mask[0].bottom, 0);
  EXPECT_EQ(unit.m_Mask[1].bottom, 4);
  EXPECT_EQ(unit.m_bMaskEnable[2], 0);
  EXPECT_EQ(unit.m_Mask[2].left, 0);
  EXPECT_EQ(unit.m_Mask[3].left, 7);
  EXPECT_FLOAT_EQ(unit.m_fDeltaRef[0], 36.6f);
  EXPECT_FLOAT_EQ(unit.m_fDeltaRef[1], 55.0f);
  EXPECT_FLOAT_EQ(unit.m_fDeltaRef[2], 200.0f);
}

TEST_F(RoiFileTest, WriterFormsReadBackUnchanged) {
  RoiSetting saved[kRoiSlots];
  MaskRect masks[kMaskSlots];
  int maskEnable[kMaskSlots] = {};
  float delta[kRoiSlots];
  for (int k = 0; k < kRoiSlots; ++k) {
    // These corners all lie inside 80 x 60, so the clamping on load cannot change them. Odd slots
    // are enabled, which gives the count of 10 expected below.
    saved[k] = {40 + k, 30 + k, k, 2 * k, 60.4f + k, 100.5f, k % 3, k % 2, 0};
    delta[k] = k == 4 ? 200.0f : 20.0f + k / 10.0f;
  }
  for (int m = 0; m < kMaskSlots; ++m) {
    masks[m] = {m, m + 1, m + 10, m + 11};
    maskEnable[m] = m % 2;
  }
  {
    IniFile ini(home.file(QStringLiteral("YRALumetRoi.ini")));
    roifile::SaveRoiSection(ini, 7, saved, masks, maskEnable);
    roifile::SaveDeltaReferences(ini, 7, delta);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(ini.value(u"CAM7", u"LV1_1"), QStringLiteral("61.4"));
    EXPECT_EQ(ini.value(u"CAM7", u"LV2_0"), QStringLiteral("100.5"));
    EXPECT_EQ(ini.value(u"CAM7", u"MASK_3"), QStringLiteral("1,3,4,13,14"));
    EXPECT_EQ(ini.value(u"CAM7", u"DELTA_4"), QStringLiteral("200.0"));
  }
  MaskRect loadedMasks[kMaskSlots];
  int loadedEnable[kMaskSlots] = {};
  float loadedDelta[kRoiSlots] = {};
  // A second IniFile reads what save() put on disk, not the writer's memory. The delta array
  // starts at 0 rather than 200, so each value compared below must have come from the file.
  const IniFile ini(home.file(QStringLiteral("YRALumetRoi.ini")));
  const int count =
      roifile::LoadRoiSection(ini, 7, 80, 60, rois, loadedDelta, loadedMasks, loadedEnable);
  EXPECT_EQ(count, 10);
  for (int k = 0; k < kRoiSlots; ++k) {
    EXPECT_EQ(rois[k].SX, saved[k].SX);
    EXPECT_EQ(rois[k].SY, saved[k].SY);
    EXPECT_EQ(rois[k].EX, saved[k].EX);
    EXPECT_EQ(rois[k].EY, saved[k].EY);
    EXPECT_EQ(rois[k].MODE, saved[k].MODE);
    EXPECT_EQ(rois[k].ENABLE, saved[k].ENABLE);
    // Levels and references are written with one decimal, hence the tolerance of half a tenth.
    EXPECT_NEAR(rois[k].LV1, saved[k].LV1, 0.05f);
    EXPECT_FLOAT_EQ(rois[k].LV2, 100.5f);
    EXPECT_NEAR(loadedDelta[k], delta[k], 0.05f);
  }
  for (int m = 0; m < kMaskSlots; ++m) {
    // Flags stay in their own slots, alternating 0 and 1: LoadRoiSection does not move enabled
    // masks to the front as LoadRoiSettings does.
    EXPECT_EQ(loadedEnable[m], maskEnable[m]);
    EXPECT_EQ(loadedMasks[m].left, masks[m].left);
    EXPECT_EQ(loadedMasks[m].bottom, masks[m].bottom);
  }
}

}  // namespace
