/*
 * Converts between numbers and text without the locale. toInt adds up the digits itself, while
 * leadingDouble copies the characters it accepts into a plain string and leaves the value to
 * std::from_chars; fixed goes the other way through std::to_chars.
 */
#include "platform/TextNumber.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace textnum {
namespace {

qsizetype skipBlanks(QStringView t) {
  qsizetype i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\r' || t[i] == u'\n')) ++i;
  return i;
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

int toInt(QStringView text) {
  qsizetype i = skipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long v = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    v = v * 10 + (text[i].unicode() - u'0');
    // Holding v at 2147483648 keeps a long run of digits from overflowing long long, yet
    // "-2147483648" still comes out exact; without the minus it is cut to INT_MAX below.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<int>(v);
}

double toDouble(QStringView text) { return leadingDouble(text).value_or(0.0); }

std::optional<double> leadingDouble(QStringView text) {
  qsizetype i = skipBlanks(text);
  std::string num;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    // Only a minus is copied, because from_chars does not accept a leading plus.
    if (text[i] == u'-') num += '-';
    ++i;
  }
  qsizetype digits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i, ++digits) num += char(text[i].unicode());
  if (i < text.size() && text[i] == u'.') {
    num += '.';
    for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits) num += char(text[i].unicode());
  }
  if (digits == 0) return std::nullopt;
  // An exponent counts only when at least one digit follows it.
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    // j reads ahead and num grows only if digits turn up: "5e+2x" becomes "5e+2" and gives 500,
    // while "5e+" stays "5".
    qsizetype j = i + 1;
    std::string exp = "e";
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) exp += char(text[j++].unicode());
    qsizetype expDigits = 0;
    for (; j < text.size() && isDigit(text[j]); ++j, ++expDigits) exp += char(text[j].unicode());
    if (expDigits > 0) num += exp;
  }
  double v = 0.0;
  std::from_chars(num.data(), num.data() + num.size(), v);
  return v;
}

QString fixed(double value, int decimals) {
  // to_chars rounds the exact binary value like printf in the C locale, ties to
  // even (95.25 gives "95.2"), where QString::number would round the tie up.
  if (std::isfinite(value) && decimals >= 0 && decimals <= 20) {
    // The longest text is a minus, 309 integer digits, the point and 20 decimals, 331 characters
    // in all.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec == std::errc()) return QString::fromLatin1(buf, r.ptr - buf);
  }
  return QString::number(value, 'f', decimals);
}

}  // namespace textnum
