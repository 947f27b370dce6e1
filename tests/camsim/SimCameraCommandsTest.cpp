/*
 * Sends text commands to one 160x120 camera over loopback and compares the reply bytes, the
 * settings, the command log and the counters. A setting is made by a direct call or by a command
 * and then read back with a query. ask() takes the oldest waiting reply, so an answered command
 * must be read before the next ask(), while commands without a reply may simply precede it.
 */
#include "SimRig.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <cstdint>

namespace {

// The reply starts with `text` and is zero from there on.
::testing::AssertionResult isReply(const QByteArray& reply, const QByteArray& text) {
  // The size test turns the empty array of a timed-out ask() into a failure.
  if (reply.size() < text.size() || reply.left(text.size()) != text)
    return ::testing::AssertionFailure() << "reply " << reply.toHex(' ').constData();
  // For the text "A1" the bytes A, 1, 0, 0 pass, while any non-zero byte from index 2 on fails.
  for (qsizetype i = text.size(); i < reply.size(); ++i) {
    if (reply[i] != '\0')
      return ::testing::AssertionFailure()
             << "byte " << i << " of " << reply.toHex(' ').constData();
  }
  return ::testing::AssertionSuccess();
}

// The reply read as text up to its first zero byte, as the link reads it.
QByteArray replyText(const QByteArray& reply) { return QByteArray(reply.constData()); }

// The cast restores the sign: bytes FF F4 give 65524 from big16() and -12 here.
int signed16(const QByteArray& d, int at) { return static_cast<std::int16_t>(big16(d, at)); }

// The link's reading of an M02 reply's letter.
int rangeCode(char letter) {
  // Two letters share each non-zero code. Any other letter reads as 0, so a check for code 0 does
  // not pin down the letter.
  switch (letter) {
    case 'C':
    case 'D':
      return 2;
    case 'E':
    case 'F':
      return 1;
    case 'G':
    case 'H':
      return 3;
    default:
      return 0;
  }
}

class SimCameraCommands : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so camera() is not reached without a
  // camera.
  void SetUp() override { ASSERT_TRUE(rig.make({SimCameraType::T160x120})); }
  QByteArray ask(const QByteArray& text, int length) {
    rig.send(0, text, length);
    return rig.nextReply(0);
  }
  SimCamera& camera() { return rig.camera(0); }
  SimRig rig;
};

TEST_F(SimCameraCommands, EachQueryGetsItsReplyAtTheSendersPort) {
  // The order of the cases matters: the digit after "A" goes up with each "A" the camera answers,
  // starting from 0 on a new camera.
  struct Case {
    const char* command;
    int length;
    QByteArray reply;
  } cases[] = {
      {"RI", 4, "RI0,0,0,"},
      {"QC00M15I", 8, "QC00M15I"},  // byte 8 zero: compensation off
      {"QC00C04I", 8, "QC00C04IF"},
      {"A", 4, "A0"},
      {"A", 4, "A1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_TRUE(isReply(ask(c.command, c.length), c.reply));
  }
}

TEST_F(SimCameraCommands, AlignmentReplyAndVisibleSettings) {
  camera().setAlignment(12, -3, 5);
  EXPECT_TRUE(isReply(ask("RI", 4), "RI12,-3,5,"));
  rig.send(0, "RO4,-7,0", 20);
  // This command has no reply to wait for, so its count shows that it arrived. The count is looked
  // up by the text without the zero padding.
  ASSERT_TRUE(testsupport::waitUntil([&] { return camera().commandCount("RO4,-7,0") == 1; }));
  EXPECT_TRUE(isReply(ask("RI", 4), "RI4,-7,0,"));
}

TEST_F(SimCameraCommands, OffsetReplyEndsWithTheOffsetInNineCharacters) {
  for (float offset : {0.0f, 1.5f, -2.5f, 123.4f}) {
    SCOPED_TRACE(offset);
    camera().setTemperatureOffset(offset);
    const QByteArray reply = ask("QC00M05I", 8);
    ASSERT_GE(reply.size(), 9);
    EXPECT_EQ(reply.left(7), "QC00M05");
    const QByteArray text = replyText(reply);
    bool ok = false;
    // The number fills the last nine characters before the first zero byte, so 2.5 travels as
    // "0000002.5".
    EXPECT_FLOAT_EQ(text.right(9).toFloat(&ok), offset);
    // toFloat() returns 0 when it fails, which would pass for the offset 0.0 without this check.
    EXPECT_TRUE(ok) << text.constData();
  }
  // The set-up window's "Set" changes what the next query reports.
  rig.send(0, "QC00M05Of2.5", 16);
  EXPECT_TRUE(isReply(ask("QC00M05I", 8), "QC00M05I0000002.5"));
}

TEST_F(SimCameraCommands, RangeReplyCarriesCodeAndHighRangeMark) {
  for (int code = 0; code <= 3; ++code) {
    for (bool high : {false, true}) {
      SCOPED_TRACE(testing::Message() << code << " " << high);
      camera().setRange(code, high);
      // Seven bytes, no terminating zero, as the link sends it.
      const QByteArray reply = ask("QC00M02", 7);
      // Bytes 8 and 9 are read below, so ten bytes are the least that will do.
      ASSERT_GE(reply.size(), 10);
      EXPECT_EQ(reply.left(7), "QC00M02");
      EXPECT_EQ(reply[8] == '5', high);
      EXPECT_EQ(rangeCode(reply[9]), code);
    }
  }
  // Four codes, each with the mark off and on, make eight queries.
  EXPECT_EQ(camera().commandCount("QC00M02"), 8);
}

TEST_F(SimCameraCommands, CompensationRepliesAndValues) {
  camera().setCompensation(true);
  camera().setCompensationValues(-0.2f, -12.0f, 31.5f);
  const QByteArray on = ask("QC00M15I", 8);
  ASSERT_GE(on.size(), 9);
  EXPECT_EQ(on.left(8), "QC00M15I");
  EXPECT_NE(on[8], '\0');

  const QByteArray values = ask("QC00M16I", 8);
  // The last value occupies bytes 13 and 14.
  ASSERT_GE(values.size(), 15);
  EXPECT_EQ(values.left(8), "QC00M16I");
  // A gain of -0.2 is sent in thousandths, and -200 is FF38 in 16 bits, high byte first.
  EXPECT_EQ(static_cast<unsigned char>(values[9]), 0xFF);  // -200: gain -0.2
  EXPECT_EQ(static_cast<unsigned char>(values[10]), 0x38);
  EXPECT_EQ(signed16(values, 11), -12);
  // This value travels in hundredths, 31.5 as 3150, while the one before it is in whole units.
  EXPECT_EQ(signed16(values, 13), 3150);

  camera().setCompensation(false);
  EXPECT_TRUE(isReply(ask("QC00M15I", 8), "QC00M15I"));
}

TEST_F(SimCameraCommands, LightCommandsChangeTheLightState) {
  rig.send(0, "LN", 4);
  EXPECT_TRUE(isReply(ask("QC00C04I", 8), "QC00C04IN"));
  // The reply above shows that "LN" has been handled, so the state can be read without another
  // wait.
  EXPECT_TRUE(camera().lightOn());
  rig.send(0, "LF", 4);
  EXPECT_TRUE(isReply(ask("QC00C04I", 8), "QC00C04IF"));
  EXPECT_EQ(camera().commandCount("LN"), 1);
  EXPECT_EQ(camera().commandCount("LF"), 1);
}

TEST_F(SimCameraCommands, CountsAndLogsWhatTheLinkSent) {
  const QList<QPair<QByteArray, int>> sequence = {
      {"RI", 4}, {"QC00M05I", 8}, {"QC00M02", 7}, {"QC00M15I", 8}, {"S", 4}, {"N", 4}, {"E", 4}};
  for (const auto& [text, length] : sequence) rig.send(0, text, length);
  // "E" was sent last from the same socket, so once it is counted the six commands before it are
  // expected to be in the log.
  ASSERT_TRUE(testsupport::waitUntil([&] { return camera().commandCount("E") == 1; }));
  QList<QByteArray> expected;
  for (const auto& entry : sequence) expected.append(entry.first);
  EXPECT_EQ(camera().commandLog(), expected);
  EXPECT_EQ(camera().counters().commandsReceived, 7u);
  EXPECT_EQ(camera().commandCount("N"), 1);
  // Four queries answered; "S", "N" and "E" have no reply.
  EXPECT_TRUE(testsupport::waitUntil([&] { return rig.peer(0).replies.size() == 4; }));
  EXPECT_EQ(camera().counters().repliesSent, 4u);
}

}  // namespace
