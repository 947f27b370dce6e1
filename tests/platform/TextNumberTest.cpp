#include "platform/TextNumber.h"

#include <clocale>
#include <gtest/gtest.h>

TEST(TextNumber, LeadingNumberLikeTheOldConversions) {
  struct Case {
    const char* text;
    int i;
    double d;
  } cases[] = {
      {"42", 42, 42.0},        {"  -7", -7, -7.0},       {"+3", 3, 3.0},
      {"12abc", 12, 12.0},     {"abc", 0, 0.0},          {"", 0, 0.0},
      {"3.75", 3, 3.75},       {"-0.5", 0, -0.5},        {".5", 0, 0.5},
      {"1e3", 1, 1000.0},      {"1e", 1, 1.0},           {"99999999999", 2147483647, 99999999999.0},
      {"-99999999999", -2147483647 - 1, -99999999999.0}, {"0.98,1", 0, 0.98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(textnum::toInt(QString::fromLatin1(c.text)), c.i);
    EXPECT_DOUBLE_EQ(textnum::toDouble(QString::fromLatin1(c.text)), c.d);
  }
}

// A field that must hold a number: no digit where the number should start is
// no number, where toDouble would make it 0.
TEST(TextNumber, LeadingDoubleTellsNoNumberFromZero) {
  EXPECT_EQ(textnum::leadingDouble(u" -0.5x"), -0.5);
  EXPECT_EQ(textnum::leadingDouble(u"0"), 0.0);
  EXPECT_EQ(textnum::leadingDouble(u".5"), 0.5);
  for (const char16_t* none : {u"", u" ", u"-", u".", u"-.", u"abc", u"\uff12", u"\u3000" "2"}) {
    SCOPED_TRACE(QString::fromUtf16(none).toStdString());
    EXPECT_FALSE(textnum::leadingDouble(QStringView(none)).has_value());
  }
}

TEST(TextNumber, IgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(textnum::fixed(36.55, 1), "36.5");  // 36.55 is stored just below .55
  EXPECT_EQ(textnum::fixed(-1.25, 2), "-1.25");
  EXPECT_DOUBLE_EQ(textnum::toDouble(u"2.5"), 2.5);
  std::setlocale(LC_ALL, saved.c_str());
}

// The same digits as "%.1f": a value that is exactly halfway rounds to even.
TEST(TextNumber, ExactTiesRoundLikePrintf) {
  EXPECT_EQ(textnum::fixed(95.25, 1), "95.2");
  EXPECT_EQ(textnum::fixed(131.75, 1), "131.8");
  EXPECT_EQ(textnum::fixed(-0.25, 1), "-0.2");
  EXPECT_EQ(textnum::fixed(2.5, 0), "2");
}
