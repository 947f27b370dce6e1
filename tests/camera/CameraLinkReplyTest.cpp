/*
 * Feeds hand-written replies straight into ParseReply, with no socket, thread or camera, and
 * checks what the link does with each. A reply can act in two ways: it raises (code, value)
 * events, which the RecordingSink collects in order, and it changes the link's alignment,
 * parameters, ROI slots or counters. The table covers single replies on a fresh link. The tests
 * after it reuse one link, where the outcome depends on earlier replies, on a preset counter or on
 * the length passed in.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CameraLinkFixtures.h"
#include "camera/CameraLink.h"

using linktest::RecordingSink;

namespace {

// A reply exactly as long as given: no zero byte after it unless written, so
// a read past its end shows under the address sanitizer.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The length goes in separately, so zero bytes inside a reply count as data. The buffer dies on
// return: later checks see only what the link copied out.
void parse(CameraLink& link, const std::string& s) {
  std::vector<uint8_t> d = bytes(s);
  link.ParseReply(d.data(), static_cast<int>(d.size()));
}

// `events` is the complete expected list, so an empty one means the reply must raise nothing.
// `check` may be null when the events say enough.
struct ReplyCase {
  const char* name;
  std::string reply;
  std::vector<std::pair<int, int>> events;
  std::function<void(CameraLink&)> check;
};

// Builds "QC00" + kind + raw bytes. The tail takes ints so that 0 and values above 127 can be
// written: q("M15I", {1}) is nine bytes with the 1 at index 8.
std::string q(const char* kind, std::initializer_list<int> tail = {}) {
  std::string s = std::string("QC00") + kind;
  for (int b : tail) s.push_back(static_cast<char>(b));
  return s;
}

}  // namespace

TEST(CameraLinkReply, EveryRowOfTheReplyTable) {
  // M05 events carry tenths cut toward zero (-1.57 gives -15, 2.55 gives 25), while the parameter
  // keeps the full value. In M02 the letter picks the event value and the digit before it sets
  // highRange.
  const ReplyCase cases[] = {
      {"alive", "A7", {{10, 0}},
       [](CameraLink& l) {
         EXPECT_EQ(l.counters().aliveReplyCount, 1);
         EXPECT_EQ(l.counters().lastAliveDigit, 7);
       }},
      {"alignment with last comma", "RI12,-3,5,", {},
       [](CameraLink& l) {
         EXPECT_EQ(l.alignment().xOffset, 12);
         EXPECT_EQ(l.alignment().yOffset, -3);
         EXPECT_EQ(l.alignment().sizeDelta, 5);
       }},
      {"alignment ending at a zero byte", std::string("RI12,-3,5\0junk", 14), {},
       [](CameraLink& l) { EXPECT_EQ(l.alignment().sizeDelta, 5); }},
      {"alignment without last comma nor zero", "RI12,-3,5", {},
       [](CameraLink& l) {
         // The 5 has no terminator after it, so the size reads 0 while the two values before it
         // still count.
         EXPECT_EQ(l.alignment().xOffset, 12);
         EXPECT_EQ(l.alignment().yOffset, -3);
         EXPECT_EQ(l.alignment().sizeDelta, 0);
       }},
      {"M04 signed byte", q("M04 ", {0xFE}), {{0, -2}}, nullptr},
      {"M03", q("M03 ", {5}), {{2, 5}}, nullptr},
      {"C07 signed byte", q("C07 ", {0x80}), {{3, -128}}, nullptr},
      {"M04 too short reads zero", q("M04"), {{0, 0}}, nullptr},
      {"M05 last nine characters", q("M05I", {'x'}) + "   -01.57", {{4, -15}},
       [](CameraLink& l) { EXPECT_FLOAT_EQ(l.params().temperatureOffset, -1.57f); }},
      {"M05 positive", q("M05I") + "     2.55", {{4, 25}}, nullptr},
      {"M02 high range, C", q("M02I5C"), {{5, 2}},
       [](CameraLink& l) { EXPECT_EQ(l.params().highRange, 1); }},
      {"M02 D", q("M02I0D"), {{5, 2}}, [](CameraLink& l) { EXPECT_EQ(l.params().highRange, 0); }},
      {"M02 E", q("M02I0E"), {{5, 1}}, nullptr},
      {"M02 F", q("M02I0F"), {{5, 1}}, nullptr},
      {"M02 G", q("M02I0G"), {{5, 3}}, nullptr},
      {"M02 H", q("M02I0H"), {{5, 3}}, nullptr},
      {"M02 other letter", q("M02I0Z"), {{5, 0}}, nullptr},
      {"M08", q("M08"), {{11, 0}}, nullptr},
      {"M15I on", q("M15I", {1}), {{6, 1}},
       [](CameraLink& l) {
         EXPECT_EQ(l.params().compensation, 1);
         EXPECT_EQ(l.params().R, 282000);
         EXPECT_NEAR(l.params().reflectedTerm, 59.13, 0.005);
       }},
      {"M16I", q("M16I", {0, 0xFF, 0x38, 0xFF, 0x9C, 0x09, 0xC4}), {},
       [](CameraLink& l) {
         // Signed 16-bit values, high byte first, after one leading byte: 0xFF38 = -200
         // thousandths, 0xFF9C = -100 whole units, 0x09C4 = 2500 hundredths.
         EXPECT_FLOAT_EQ(l.params().gain, -0.2f);
         EXPECT_FLOAT_EQ(l.params().rawOffset, -100.0f);
         EXPECT_FLOAT_EQ(l.params().referenceTemperature, 25.0f);
       }},
      {"M16I reference above 60", q("M16I", {0, 0x03, 0xE8, 0, 0, 0x17, 0x71}), {},
       [](CameraLink& l) {
         EXPECT_FLOAT_EQ(l.params().gain, 1.0f);
         // 0x1771 = 6001 hundredths, or 60.01: just over the limit, so 1.0 is stored instead.
         EXPECT_FLOAT_EQ(l.params().referenceTemperature, 1.0f);
       }},
      {"M21", q("M21I31") + ",10,20,30,40,805,1205,2,7", {},
       [](CameraLink& l) {
         // "31" is slot 3, enabled. The levels arrive in tenths: 805 becomes 80.5.
         const RoiSetting& r = l.rois()[3];
         EXPECT_EQ(r.ENABLE, 1);
         EXPECT_EQ(r.SX, 10);
         EXPECT_EQ(r.SY, 20);
         EXPECT_EQ(r.EX, 30);
         EXPECT_EQ(r.EY, 40);
         EXPECT_FLOAT_EQ(r.LV1, 80.5f);
         EXPECT_FLOAT_EQ(r.LV2, 120.5f);
         EXPECT_EQ(r.MODE, 2);
         EXPECT_EQ(r.spare, 7);
         // Slot 0 still holds its unset -1, so the reply wrote to its own slot only.
         EXPECT_EQ(l.rois()[0].SX, -1);
       }},
      {"M21 index not a digit is slot 0", q("M21Ix1") + ",1,2,3,4,10,20,1,0", {},
       [](CameraLink& l) {
         EXPECT_EQ(l.rois()[0].ENABLE, 1);
         EXPECT_EQ(l.rois()[0].EY, 4);
       }},
      {"M23", q("M23I") + "12345", {{23, 12345}}, nullptr},
      {"C08 0", q("C08I", {0}), {{1, 320}}, nullptr},
      {"C08 1", q("C08I", {1}), {{1, 640}}, nullptr},
      {"C08 2", q("C08I", {2}), {{1, 800}}, nullptr},
      {"C08 3", q("C08I", {3}), {{1, 1024}}, nullptr},
      {"C08 7", q("C08I", {7}), {{1, 1600}}, nullptr},
      {"C04I N", q("C04IN"), {{7, 1}}, nullptr},
      {"C04I F", q("C04IF"), {{7, 0}}, nullptr},
      {"byte 3 not examined", "QC09C04IN", {{7, 1}}, nullptr},
      {"unknown kind", q("X99I1"), {}, nullptr},
      {"not a query", "QX00M04 1", {}, nullptr},
      {"a single byte", "Q", {}, nullptr},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The sink is declared before the link, which holds a pointer to it, so it is destroyed after
    // the link.
    RecordingSink sink;
    CameraLink link(&sink);
    parse(link, c.reply);
    EXPECT_EQ(sink.events, c.events);
    if (c.check) c.check(link);
  }
}

TEST(CameraLinkReply, CompensationOffReselectsTheStandardSet) {
  RecordingSink sink;
  CameraLink link(&sink);
  // Switching on first moves R to 282000, so the values below can only come from the off reply,
  // not from a fresh link's defaults.
  parse(link, q("M15I", {1}));
  parse(link, q("M15I", {0}));
  EXPECT_EQ(link.params().compensation, 0);
  EXPECT_EQ(link.params().R, 395653);
  EXPECT_NEAR(link.params().reflectedTerm, 72.94, 0.005);
  const std::vector<std::pair<int, int>> expected{{6, 1}, {6, 0}};
  EXPECT_EQ(sink.events, expected);
}

TEST(CameraLinkReply, AliveCountWrapsAfter60000) {
  CameraLink link;
  // Preset one short of the limit: 60000 itself is still reached, and the reply after it gives 0.
  link.counters().aliveReplyCount = 59999;
  parse(link, "A1");
  EXPECT_EQ(link.counters().aliveReplyCount, 60000);
  parse(link, "A1");
  EXPECT_EQ(link.counters().aliveReplyCount, 0);
}

TEST(CameraLinkReply, EmptyAndFailedReadsChangeNothing) {
  RecordingSink sink;
  CameraLink link(&sink);
  // A valid alive reply, so only the length of 0 or -1 can keep it from being counted.
  const uint8_t alive[] = {'A', '1'};
  link.ParseReply(alive, 0);
  link.ParseReply(alive, -1);
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(link.counters().aliveReplyCount, 0);
}
