// The texts and states the per-second plant outputs send: input-line
// messages, the meter line, lamp and signal patterns, the PLC coil.
#include <gtest/gtest.h>

#include "links/InputLineMessage.h"
#include "links/MeterLine.h"
#include "links/PlantAlarmState.h"
#include "links/SignalDevice.h"

namespace {

QByteArray message(int size, std::initializer_list<std::pair<int, char>> bytes) {
  QByteArray m(size, '\0');
  for (auto [at, value] : bytes) m[at] = value;
  return m;
}

}  // namespace

TEST(InputLineMessage, TriggersOnlyFromReadsLongerThan30Bytes) {
  struct Case {
    QByteArray read;
    uint8_t lines;
  };
  const Case cases[] = {
      {message(31, {{4, 1}}), 0x04},             // byte 4: line 2 only
      {message(31, {{5, 1}}), 0x04},             // its pair's second byte
      {message(30, {{0, 1}}), 0x00},             // 30 bytes look at nothing
      {message(134, {{0, 1}, {9, 1}}), 0x11},    // lines 0 and 4
      {message(31, {{10, 1}, {3, 2}}), 0x00},    // byte 10 is no line; 2 is no trigger
      {QByteArray(31, char(0xFF)), 0x00},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inputline::Triggers(c.read), c.lines) << c.read.toHex().constData();
}

TEST(InputLineMessage, StatusTextShowsTheLengthAndNineSignedBytes) {
  EXPECT_EQ(inputline::StatusText(QByteArray(31, char(0xFF))),
            QStringLiteral("1(31):-1 -1 -1 -1 -1 -1 -1 -1 -1"));
  EXPECT_EQ(inputline::StatusText(message(40, {{0, 1}, {8, 127}, {9, 5}})),
            QStringLiteral("1(40):1 0 0 0 0 0 0 0 127"));
  // A short read shows 0 where it did not reach.
  EXPECT_EQ(inputline::StatusText(QByteArray("\x02\x80", 2)),
            QStringLiteral("1(2):2 -128 0 0 0 0 0 0 0"));
}

TEST(MeterLine, VoltsFromDegreesWithThreeDecimals) {
  EXPECT_EQ(MeterLine(0, 200.0f), QByteArray("20 set vout0 5.000\r"));
  EXPECT_EQ(MeterLine(3, -10.0f), QByteArray("20 set vout3 -0.250\r"));
  EXPECT_EQ(MeterLine(1, 0.0f), QByteArray("20 set vout1 0.000\r"));
  EXPECT_EQ(MeterLine(2, 400.0f), QByteArray("20 set vout2 10.000\r"));  // not limited
}

TEST(PlantAlarmState, StatesOfOneSecond) {
  using S = PlantAlarmState;
  std::vector<PlantCamera> cameras(10);
  EXPECT_EQ(PlantAlarmStates(cameras), (std::vector<S>{S::Normal}));

  cameras[3] = {true, 1, 0};
  cameras[7] = {true, 2, 0};
  cameras[8] = {true, 1, 0};  // after the danger camera: not walked
  EXPECT_EQ(PlantAlarmStates(cameras), (std::vector<S>{S::Normal, S::Warning, S::Danger}));

  std::vector<PlantCamera> others(6);
  others[0] = {false, 2, 0};  // not connected
  others[1] = {true, 4, 0};   // flame
  others[2] = {true, 1, 0};
  others[3] = {true, 1, 0};
  others[4] = {true, 3, 0};  // delta T counts as danger
  EXPECT_EQ(PlantAlarmStates(others),
            (std::vector<S>{S::Normal, S::Warning, S::Warning, S::Danger}));
}

TEST(PlantAlarmState, LampPatternsAndSignalReports) {
  struct Case {
    PlantAlarmState state;
    LampPattern lamp;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {PlantAlarmState::Normal, {0, 0, 1, 0x64, 0x64, 0}, "0055aa450004000000",
       "0055aa4500ff000000"},
      {PlantAlarmState::Warning, {0, 1, 0, 0x64, 0x64, 1}, "0055aa450003000000",
       "0055aa455501000000"},
      {PlantAlarmState::Danger, {1, 0, 0, 0x64, 0x64, 3}, "0055aa450002000000",
       "0055aa450001000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LampPatternOf(c.state), c.lamp);
    const auto patterns = SignalPatternsOf(c.state);
    const char* expected[] = {c.first, c.second};
    for (int i = 0; i < 2; ++i) {
      const auto& p = patterns[static_cast<size_t>(i)];
      const SignalDevice::Report r = SignalDevice::BuildReport('E', p[0], p[1], p[2], p[3], p[4]);
      EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r.data()), int(r.size())).toHex(),
                QByteArray(expected[i]));
    }
  }
}

TEST(PlantAlarmState, PlcCoilOfTheFirstConnectedDangerCamera) {
  std::vector<PlantCamera> cameras(6);
  EXPECT_EQ(PlcDangerCoil(cameras), std::nullopt);
  cameras[0] = {false, 2, 9};   // not connected
  cameras[1] = {true, 2, 3};
  cameras[4] = {true, 2, 5};
  EXPECT_EQ(PlcDangerCoil(cameras), 3);
  cameras[1].alarmLevel = 3;  // only level 2 switches a coil
  EXPECT_EQ(PlcDangerCoil(cameras), 5);
  cameras[4].plcOutput = 0x107;  // the low byte is the coil
  EXPECT_EQ(PlcDangerCoil(cameras), 7);
  cameras[4].alarmLevel = 4;
  EXPECT_EQ(PlcDangerCoil(cameras), std::nullopt);
}
