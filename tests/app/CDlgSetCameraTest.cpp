#include <gtest/gtest.h>

#include "../camera/UnitFixtures.h"
#include "ViewFixture.h"
#include "app/CDlgSet.h"
#include "camera/CDlgLive.h"

using testsupport::waitUntil;

// The shutter and light buttons reach every linked camera through its link.
TEST(CDlgSetCameras, ShutterAndLightGoToEveryLinkedCamera) {
  unittest::StandIns cameras;
  const QList<SimCameraType> types{SimCameraType::T80x60, SimCameraType::T80x60};
  ASSERT_TRUE(cameras.make(types, 5));
  QByteArray ini = ViewFixture::baseSettings() + "AUTOLINK=1\n";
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
