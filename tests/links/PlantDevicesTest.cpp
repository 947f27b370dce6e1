/*
 * Checks signal reports, lamp calls and port settings without plant hardware. The lamp tests point
 * an environment variable at a fake library or a missing path, and the port test sets several
 * variables of its own; each test clears what it set so that later tests do not see it.
 */
#include <gtest/gtest.h>

#include <QLibrary>

#include "links/LinkPorts.h"
#include "links/SignalDevice.h"
#include "links/TowerLamp.h"

TEST(SignalDevice, ReportsCarryTheMarkerCommandAndParameters) {
  using R = SignalDevice::Report;
  // A report is nine bytes: 00 55 AA, the command letter ('G' is 0x47), then the five parameters
  // in order.
  EXPECT_EQ(SignalDevice::BuildReport('G', 1, 0, 0, 0, 0),
            (R{0x00, 0x55, 0xAA, 0x47, 0x01, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(SignalDevice::BuildReport('G', 0, 0, 0, 0, 0),
            (R{0x00, 0x55, 0xAA, 0x47, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(SignalDevice::BuildReport('E', 0x55, 0x01, 0, 0, 0),
            (R{0x00, 0x55, 0xAA, 0x45, 0x55, 0x01, 0x00, 0x00, 0x00}));
}

TEST(SignalDevice, WithoutTheDeviceCommandsSendNothingAndSearchAgain) {
  SignalDevice device;
  EXPECT_FALSE(device.SignalDeviceOn());
  EXPECT_FALSE(device.isOpen());
  EXPECT_FALSE(device.SignalDeviceOff());
  EXPECT_FALSE(device.isOpen());
}

TEST(TowerLamp, CallsReachTheLibraryWithThePatternBytes) {
  qputenv("YRALUMET_LAMP_LIBRARY", YRALUMET_FAKE_LAMP);
  {
    TowerLamp lamp;
    ASSERT_TRUE(lamp.libraryLoaded());
    lamp.Open();
    lamp.Write(kLampNormal);
    lamp.Write(kLampWarning);
    lamp.Write(kLampDanger);
    lamp.Close();
  }
  qunsetenv("YRALUMET_LAMP_LIBRARY");
  // The lamp is gone by now, so the log is read through a function of the same fake library. A
  // logged write ends with the six pattern bytes in hex.
  QLibrary library(QStringLiteral(YRALUMET_FAKE_LAMP));
  ASSERT_TRUE(library.load());
  auto log = reinterpret_cast<const char* (*)()>(library.resolve("FakeLamp_Log"));
  ASSERT_NE(log, nullptr);
  EXPECT_STREQ(log(),
               "open;write 0 0 000001646400;write 0 0 000100646401;write 0 0 010000646403;close;");
}

TEST(TowerLamp, WithoutTheLibraryEveryCallDoesNothing) {
  qputenv("YRALUMET_LAMP_LIBRARY", "/nonexistent/libquvc.so");
  TowerLamp lamp;
  qunsetenv("YRALUMET_LAMP_LIBRARY");
  EXPECT_FALSE(lamp.libraryLoaded());
  lamp.Open();
  lamp.Write(kLampDanger);
  lamp.Close();
}

TEST(LinkPorts, EnvironmentMovesOnlyValidPorts) {
  // 0 is accepted as a port, while 70000 is above the 65535 limit and leaves 3000 in place.
  qputenv("YRALUMET_LINE_PORT", "0");
  qputenv("YRALUMET_PLC_PORT", "15502");
  qputenv("YRALUMET_SIEMENS_PORT", "70000");
  const LinkPorts ports = LinkPorts::fromEnvironment();
  qunsetenv("YRALUMET_LINE_PORT");
  qunsetenv("YRALUMET_PLC_PORT");
  qunsetenv("YRALUMET_SIEMENS_PORT");
  EXPECT_EQ(ports.lineServer, 0);
  EXPECT_EQ(ports.plc, 15502);
  EXPECT_EQ(ports.siemens, 3000);
  const LinkPorts plain = LinkPorts::fromEnvironment();
  EXPECT_EQ(plain.lineServer, 2001);
  EXPECT_EQ(plain.plc, 502);
}
