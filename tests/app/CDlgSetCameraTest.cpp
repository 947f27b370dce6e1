#include <gtest/gtest.h>

#include <QFile>

#include "../camera/UnitFixtures.h"
#include "ViewFixture.h"
#include "app/CDlgSet.h"
#include "camera/CDlgLive.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/SettingsNotSaved.h"
#include "platform/TextNumber.h"

using testsupport::waitUntil;

// The shutter and light buttons reach every linked camera through its link.
TEST(CDlgSetCameras, ShutterAndLightGoToEveryLinkedCamera) {
  unittest::StandIns cameras;
  const QList<SimCameraType> types{SimCameraType::T80x60, SimCameraType::T80x60};
  ASSERT_TRUE(cameras.make(types, 5));
  // Without the automatic light, whose next pass would switch a hand-lit light off.
  QByteArray ini = ViewFixture::baseSettings() + "AUTOLINK=1\n[ETC]\nLIGHT=0\n";
  for (int k = 0; k < int(types.size()); ++k) {
    ini += "[CAM" + QByteArray::number(k) + "]\nIP=127.0.0.2\nPORT=" +
           QByteArray::number(cameras.basePort + k) + "\nTYPE=80\n";
  }
  ViewFixture f(ini);
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  ASSERT_TRUE(waitUntil(
      [&] { return v.m_pLive[0]->m_bConnected && v.m_pLive[1]->m_bConnected; }, 10000));

  auto count = [&](const char* text) {
    return cameras.camera(0).commandCount(text) + cameras.camera(1).commandCount(text);
  };
  const int shutters = count("N");
  const int lightsOn = count("LN");
  const int lightsOff = count("LF");
  CDlgSet dialog(v);
  dialog.OnBnClickedShutter();
  ASSERT_TRUE(waitUntil([&] { return count("N") == shutters + 2; }));

  // The first press switches the lights on, whatever they were.
  dialog.OnBnClickedLight();
  ASSERT_TRUE(waitUntil([&] { return count("LN") == lightsOn + 2; }));
  EXPECT_TRUE(waitUntil([&] { return cameras.camera(0).lightOn() && cameras.camera(1).lightOn(); }));
  dialog.OnBnClickedLight();
  ASSERT_TRUE(waitUntil([&] { return count("LF") == lightsOff + 2; }));
  EXPECT_EQ(v.m_pLive[0]->m_bLightState, 0);
  // A new window starts from "on" again.
  CDlgSet again(v);
  again.OnBnClickedLight();
  ASSERT_TRUE(waitUntil([&] { return count("LN") == lightsOn + 4; }));
}

// Batch point takes each ROI's value by its mode on connected cameras only,
// for the ROIs below the count, and writes them to the ROI file.
TEST(CDlgSetCameras, BatchPointTakesTheReferencesOfConnectedCameras) {
  unittest::StandIns cameras;
  ASSERT_TRUE(cameras.make({SimCameraType::T80x60}, 10));
  ViewFixture f(ViewFixture::baseSettings() + "AUTOLINK=1\n[CAM0]\nIP=127.0.0.2\nPORT=" +
                QByteArray::number(cameras.basePort) + "\nTYPE=80\n");
  f.home.write(QStringLiteral("YRALumetRoi.ini"),
               "[CAM0]\nENABLE_0=1\nMODE_0=0\nSX_0=0\nSY_0=0\nEX_0=80\nEY_0=60\nLV1_0=900\nLV2_0=990\n"
               "ENABLE_1=1\nMODE_1=1\nSX_1=0\nSY_1=0\nEX_1=40\nEY_1=30\nLV1_1=900\nLV2_1=990\n"
               "DELTA_2=12.5\n[CAM1]\nDELTA_0=7.5\n");
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  CDlgLive& unit = *v.m_pLive[0];
  ASSERT_TRUE(waitUntil(
      [&] {
        std::lock_guard<std::mutex> hold(unit.m_lock);
        return unit.m_bConnected && unit.m_nRoiCnt == 2 && unit.m_bRoiResult[0] &&
               unit.m_bRoiResult[1];
      },
      10000));

  // Freeze the statistics: no more frames.
  cameras.camera(0).setSilent(true);
  testsupport::pump(300);
  CDlgSet dialog(v);
  dialog.OnBnClickedBatchPoint();
  const QString roiFile = f.home.file(QStringLiteral("YRALumetRoi.ini"));
  float ref0 = 0, ref1 = 0, max0 = 0, min1 = 0;
  {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    ref0 = unit.m_fDeltaRef[0];
    ref1 = unit.m_fDeltaRef[1];
    max0 = unit.m_fRoiMax[0];
    min1 = unit.m_fRoiMin[1];
  }
  EXPECT_EQ(profileString(roiFile, u"CAM0", u"DELTA_0"), textnum::fixed(ref0, 1));
  EXPECT_EQ(profileString(roiFile, u"CAM0", u"DELTA_1"), textnum::fixed(ref1, 1));
  EXPECT_EQ(ref0, max0);  // mode 0: the maximum
  EXPECT_EQ(ref1, min1);  // mode 1: the minimum
  EXPECT_EQ(profileString(roiFile, u"CAM0", u"DELTA_2"), QStringLiteral("12.5"));
  EXPECT_EQ(profileString(roiFile, u"CAM1", u"DELTA_0"), QStringLiteral("7.5"));

  // A ROI file that cannot be read is left as it is, and so are the references.
  const QByteArray before = [&] {
    QFile file(roiFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    unit.m_fRoiMax[0] = ref0 + 50.0f;
  }
  QFile::setPermissions(roiFile, QFile::WriteOwner);
  RecordingMessageService messages;
  {
    testsupport::WithoutFileRights asOperator;
    dialog.OnBnClickedBatchPoint();
  }
  QFile::setPermissions(roiFile, QFile::ReadOwner | QFile::WriteOwner);
  QFile file(roiFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, settingsNotSavedText(v.m_nLang));
  std::lock_guard<std::mutex> hold(unit.m_lock);
  EXPECT_EQ(unit.m_fDeltaRef[0], ref0);
}
