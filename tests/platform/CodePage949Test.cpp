#include "platform/CodePage949.h"

#include <gtest/gtest.h>

TEST(CodePage949, EncodesTheAlarmTextAsTheGatewayReadsIt) {
  // Expected bytes from an independent CP949 encoder.
  const QString text = QString::fromUtf8("[1번 라인 36.6이상온도감지!]\n");
  EXPECT_EQ(cp949::encode(text).toHex(' '),
            QByteArray("5b 31 b9 f8 20 b6 f3 c0 ce 20 33 36 2e 36 c0 cc bb f3 bf c2 b5 b5 b0 a8 "
                       "c1 f6 21 5d 0a"));
  EXPECT_EQ(cp949::decode(cp949::encode(text)), text);
}

TEST(CodePage949, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
  // An emoji (outside the 16-bit plane) and a Thai letter between Korean ones.
  const QString text = QString::fromUtf8("한\U0001F600국\u0E01!");
  EXPECT_EQ(cp949::encode(text), QByteArray("\xC7\xD1?\xB1\xB9?!"));
  EXPECT_EQ(cp949::encode(QString()), QByteArray());
}

TEST(CodePage949, UndecodableBytesBecomeReplacementCharactersAndMakeTheReadInexact) {
  const struct {
    QByteArray bytes;
    const char* text;
    bool exact;
  } cases[] = {
      {QByteArray("A\xC7\xD1\xFF"
                  "B"),
       "A한\uFFFDB", false},
      {QByteArray("A\xC7"), "A\uFFFD", false},  // a lead byte without its trail at the end
      {QByteArray("A\xC7\xD1"), "A한", true},
      {QByteArray(), "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.toHex(' ').constData());
    bool exact = !c.exact;
    EXPECT_EQ(cp949::decode(c.bytes, &exact), QString::fromUtf8(c.text));
    EXPECT_EQ(exact, c.exact);
    EXPECT_EQ(cp949::decode(c.bytes), QString::fromUtf8(c.text));
  }
}
