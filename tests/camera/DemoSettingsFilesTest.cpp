// The settings files the demo ships: what the ROI file holds for a camera
// must agree with the counts the main settings file gives it.
#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "camera/MainSettingsLoader.h"
#include "camera/MaskRect.h"
#include "camera/RoiSetting.h"
#include "camera/ViewRecord.h"
#include "platform/IniFile.h"
#include "platform/TextNumber.h"

namespace {

const QString kDemo = QStringLiteral(YRALUMET_SOURCE_DIR "/resources/demo/");

// The number of leading enabled slots, or -1 when an enabled slot follows a
// disabled one (the editor keeps the items in use in the first slots).
int leadingEnabled(const std::vector<bool>& enabled) {
  int count = 0;
  while (count < static_cast<int>(enabled.size()) && enabled[static_cast<size_t>(count)]) ++count;
  for (size_t i = static_cast<size_t>(count); i < enabled.size(); ++i)
    if (enabled[i]) return -1;
  return count;
}

TEST(DemoSettingsFiles, CountsAgreeWithTheEnabledRoisAndMasks) {
  const IniFile main(kDemo + QStringLiteral("YRALumet.ini"));
  const IniFile roi(kDemo + QStringLiteral("YRALumetRoi.ini"));
  ASSERT_TRUE(main.hasSection(u"CAM0"));
  ASSERT_TRUE(roi.hasSection(u"CAM0"));
  for (const QString& section : roi.sections())
    EXPECT_TRUE(main.hasSection(section)) << section.toStdString() << " has no camera";
  for (const QString& section : main.sections()) {
    if (!section.startsWith(QStringLiteral("CAM"))) continue;
    SCOPED_TRACE(section.toStdString());
    std::vector<bool> rois, masks;
    for (int k = 0; k < kRoiSlots; ++k)
      rois.push_back(textnum::toInt(roi.value(section, QStringLiteral("ENABLE_%1").arg(k))) != 0);
    for (int m = 0; m < kMaskSlots; ++m) {
      const QString mask = roi.value(section, QStringLiteral("MASK_%1").arg(m));
      masks.push_back(textnum::toInt(mask.section(u',', 0, 0)) != 0);
    }
    EXPECT_EQ(textnum::toInt(main.value(section, u"ROICNT")), leadingEnabled(rois));
    EXPECT_EQ(textnum::toInt(main.value(section, u"MASKCNT")), leadingEnabled(masks));
  }
}

// The demo's alarms leave something for a newcomer's first review to replay:
// its danger alarms (the default recording level) are recorded with their
// thermal frames, and the dual cameras' with their visible frames, read
// through the program's own loader so that a misspelt key shows.
TEST(DemoSettingsFiles, EventsAreRecordedWithTheirThermalFrames) {
  ViewRecord view;
  LoadMainSettings(view, kDemo + QStringLiteral("YRALumet.ini"));
  EXPECT_EQ(view.m_bERec.load(), 1);
  EXPECT_EQ(view.m_bERecIR.load(), 1);
  EXPECT_EQ(view.m_bERecCMOS.load(), 1);
  EXPECT_EQ(view.m_nERecLevel.load(), 2);
  EXPECT_EQ(view.m_bAutoLink, 1);  // switches inspection on, without which nothing alarms
}

}  // namespace
