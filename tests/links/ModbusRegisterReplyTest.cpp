#include "links/ModbusRegisterReply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Linked cameras by index, each with the same reading for every ROI unless a
// ROI has its own; records every lookup.
struct Cameras {
  std::map<int, RoiReading> linked;
  std::map<std::pair<int, int>, RoiReading> perRoi;
  std::vector<std::pair<int, int>> asked;

  RoiReadingLookup lookup() {
    return [this](int camera, int roi) -> std::optional<RoiReading> {
      asked.emplace_back(camera, roi);
      if (auto it = perRoi.find({camera, roi}); it != perRoi.end()) return it->second;
      if (auto it = linked.find(camera); it != linked.end()) return it->second;
      return std::nullopt;
    };
  }
};

}  // namespace

TEST(ModbusRegisterReply, AnswersTheStatisticOfTheNamedCameraRoiAndKind) {
  Cameras cams;
  cams.perRoi[{2, 1}] = RoiReading{20.5f, 41.25f, 36.57f};
  cams.perRoi[{2, 19}] = RoiReading{-12.34f, -0.05f, -100.0f};
  cams.perRoi[{127, 0}] = RoiReading{1.0f, 2.0f, 3.0f};
  cams.perRoi[{199, 7}] = RoiReading{0.0f, 1500.0f, 0.09f};

  struct Case {
    const char* request;
    const char* reply;
  };
  const Case cases[] = {
      // Average 36.57 of camera 3's second ROI: 365 tenths.
      {"000100000006030301020001", "0001000000050303 02016D"},
      {"000100000006030301000001", "0001000000050303 0200CD"},  // minimum 20.5
      {"000100000006030301010001", "0001000000050303 02019C"},  // maximum 41.25 -> 412
      {"ABCD00000006030313000001", "ABCD000000050303 02FF85"},  // -12.34 -> -123
      {"ABCD00000006030313010001", "ABCD000000050303 020000"},  // -0.05 truncates to 0
      {"ABCD00000006030313020001", "ABCD000000050303 02FC18"},  // no result: -1000
      // Unit identifiers above 127 name cameras 128 to 200.
      {"000200000006800300020001", "0002000000058003 02001E"},
      {"000300000006C80307010001", "000300000005C803 023A98"},  // 15000
      {"000300000006C80307020001", "000300000005C803 020000"},  // 0.09 -> 0
      // Protocol, length high byte, function and quantity are not checked:
      // one holding register is always answered.
      {"00040102000603040102007D", "0004010200050303 02016D"},
      {"00050000FF0603030102FFFF", "0005000000050303 02016D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(ModbusRegisterReply(hex(c.request), cams.lookup()).toHex(' '),
              hex(c.reply).toHex(' '));
  }
}

TEST(ModbusRegisterReply, OnlyTheFirstTwelveBytesOfAReadCount) {
  Cameras cams;
  cams.linked[2] = RoiReading{1.0f, 2.0f, 36.57f};
  const QByteArray two = hex("000100000006030301020001 000200000006030301000001");
  EXPECT_EQ(ModbusRegisterReply(two, cams.lookup()), hex("0001000000050303 02016D"));
  EXPECT_EQ(cams.asked.size(), 1u);
  // A trailing fragment changes nothing either.
  EXPECT_EQ(ModbusRegisterReply(hex("00010000000603030102000100"), cams.lookup()),
            hex("0001000000050303 02016D"));
}

TEST(ModbusRegisterReply, ShortReadsOutOfRangeUnitsAndUnlinkedCamerasGetNoAnswer) {
  Cameras cams;
  for (int i = 0; i < 200; ++i) cams.linked[i] = RoiReading{1.0f, 2.0f, 3.0f};
  cams.linked.erase(4);

  const char* silent[] = {
      "",
      "0001000000060303010200",    // 11 bytes
      "000100000006000301020001",  // unit 0
      "000100000006C90301020001",  // unit 201
      "000100000006FF0301020001",  // unit 255
      "000100000006050301020001",  // camera 5 has no link
  };
  for (const char* request : silent) {
    SCOPED_TRACE(request);
    EXPECT_TRUE(ModbusRegisterReply(hex(request), cams.lookup()).isEmpty());
  }
  // Out-of-range units never reach the lookup; only camera 5 was asked for.
  EXPECT_EQ(cams.asked, (std::vector<std::pair<int, int>>{{4, 1}}));
  // Without a lookup every camera counts as unlinked.
  EXPECT_TRUE(ModbusRegisterReply(hex("000100000006030301020001"), {}).isEmpty());
}

TEST(ModbusRegisterReply, AnRoiOrKindOutsideTheMapIsAnIllegalDataAddress) {
  Cameras cams;
  cams.linked[2] = RoiReading{1.0f, 2.0f, 3.0f};
  struct Case {
    const char* request;
    const char* reply;
  };
  const Case cases[] = {
      {"000700000006030314020001", "000700000003038302"},  // ROI 20
      {"000700000006030313030001", "000700000003038302"},  // kind 3
      {"00080001000603FFFF0001", nullptr},                 // 11 bytes: nothing at all
      {"000800010006030414000001", "000800010003038402"},  // function echoed with 0x80
      {"000900000006040314000001", "000900000003048302"},  // address checked before the link
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const QByteArray reply = ModbusRegisterReply(hex(c.request), cams.lookup());
    EXPECT_EQ(reply.toHex(' '), hex(c.reply ? c.reply : "").toHex(' '));
  }
  EXPECT_TRUE(cams.asked.empty());
}

TEST(ModbusTenths, NoNumberReadsAsNoResultAndTheRangeSaturates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float degrees;
    int16_t tenths;
  };
  const Case cases[] = {
      {36.57f, 365},    {-12.34f, -123},    {-0.05f, 0},      {0.0f, 0},
      {-100.0f, -1000}, {nan, -1000},       {3276.6f, 32766}, {3276.8f, 32767},
      {inf, 32767},     {-3300.0f, -32768}, {-inf, -32768},   {1e30f, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(ModbusTenths(c.degrees), c.tenths);
  }
}
