// The alarm frame for the Siemens controller, byte by byte.
#include "camera/SiemensAlarmFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "UnitFixtures.h"

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

}  // namespace

// The frame is 50 bytes, or 25 big-endian words. Words 0 to 4 hold the maxima in tenths of a
// degree and words 10 to 14 the alarm flags, so 45.7 becomes 457 or 01C9, and the flags of
// cameras[1] and cameras[2] fall in words 11 and 12.
TEST(SiemensAlarmFrame, GoldenBytes) {
  SiemensCameraStates cameras{};
  cameras[0] = {45.7f, 0};
  cameras[1] = {0.0f, 1};
  cameras[2] = {-5.5f, 1};  // FF C9 at bytes 4 and 5
  cameras[3] = {150.04f, 0};
  cameras[4] = {-0.09f, 0};  // toward zero: 0, not -1
  const QByteArray expected =
      hex("01C9 0000 FFC9 05DC 0000"
          "0000 0000 0000 0000 0000"
          "0000 0001 0001 0000 0000"
          "0000 0000 0000 0000 0000"
          "0001 0000 0000 0000 0002");
  ASSERT_EQ(expected.size(), siemensframe::kBytes);
  const QByteArray frame = SiemensAlarmFrameBytes(cameras);
  EXPECT_EQ(frame.toHex(' '), expected.toHex(' '));
  const auto array = SiemensAlarmFrame(cameras);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(array.data()), 50), expected);
}

// Truncation drops what is left after the tenths on either side of zero, so -5.59 gives -55 where
// rounding would give -56. Beyond the int16_t range the value stays at the nearer end, and NaN,
// which has no nearer end, reads as 0.
TEST(SiemensAlarmFrame, TenthsTruncateTowardZeroAndHoldAtTheWordsEnds) {
  const struct {
    float degrees;
    int16_t tenths;
  } cases[] = {
      {-5.5f, -55},
      {-5.59f, -55},
      {12.39f, 123},
      {-0.05f, 0},
      {-100.0f, -1000},
      {3276.0f, 32760},
      {5000.0f, 32767},  // would wrap to a negative temperature
      {-5000.0f, -32768},
      {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32768},
      {std::nanf(""), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(SiemensTenths(c.degrees), c.tenths);
  }
}

TEST(SiemensAlarmFrame, CamerasOneToFiveComeFromUnitsZeroToFourLinkedOrNot) {
  // A unit exists only after its first unit() call, so slots 1 and 3 stay empty and must read as
  // zeros.
  unittest::ViewScope scope;
  scope.unit(0).m_fMax = 31.25f;
  scope.unit(2).m_fMax = -5.5f;
  scope.unit(2).m_bAlarmActive = 1;
  scope.unit(4).m_bAlarmActive = 1;
  scope.unit(4).m_bConnected = 1;
  scope.unit(5).m_fMax = 99.0f;  // camera 6 is not in the frame
  scope.unit(5).m_bAlarmActive = 1;
  const SiemensCameraStates states = SiemensCamerasOf(scope.view);
  EXPECT_EQ(states[0].maximum, 31.25f);
  EXPECT_EQ(states[1].maximum, 0.0f);  // no unit
  EXPECT_EQ(states[2].maximum, -5.5f);
  EXPECT_EQ(states[2].alarmActive, 1);
  EXPECT_EQ(states[3].alarmActive, 0);
  EXPECT_EQ(states[4].alarmActive, 1);
  EXPECT_EQ(states[4].connected, 1);
  EXPECT_EQ(states[2].connected, 0);
  // 31.25 is 312.5 tenths, cut to 312 or 0138.
  EXPECT_EQ(SiemensAlarmFrameBytes(states).mid(0, 10).toHex(' '),
            QByteArray("01 38 00 00 ff c9 00 00 00 00"));
  // These are the alarm flags; unit 2 sends its 1 although it is not connected.
  EXPECT_EQ(SiemensAlarmFrameBytes(states).mid(20, 10).toHex(' '),
            QByteArray("00 00 00 00 00 01 00 00 00 01"));
}
