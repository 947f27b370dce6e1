/*
 * Converts between program values and the strings a spreadsheet part stores: cell addresses, text
 * holding characters that XML refuses, and decimal numbers. Writers and readers come in pairs, and
 * the two parsers answer unusable input with an empty optional.
 */
#include "review/XlsxText.h"

#include <QRegularExpression>
#include <array>
#include <charconv>
#include <cmath>

namespace xlsxtext {

// The letters count in base 26 without a zero, hence the minus one in each step. For 28, 27 % 26 =
// 1 gives B and 27 / 26 = 1 gives A, so "AB". Zero or less gives an empty text.
QString columnName(int column) {
  QString out;
  while (column > 0) {
    const int digit = (column - 1) % 26;
    out.prepend(QChar(u'A' + digit));
    column = (column - 1) / 26;
  }
  return out;
}

std::optional<CellRef> parseCellRef(const QString& ref) {
  CellRef out;
  int i = 0;
  // Three letters at most keep the sum small. "XFE" still gets through as 24 * 676 + 6 * 26 + 5 =
  // 16385 and is refused below.
  while (i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z' && i < 3) {
    out.column = out.column * 26 + (ref[i].unicode() - u'A' + 1);
    ++i;
  }
  if (i == 0 || i == ref.size() || ref[i] == u'0') return std::nullopt;
  const int digitsStart = i;
  // isDigit accepts digits of other scripts too, hence the limit of 128. Seven digits fit an int,
  // and an eighth leaves i short of the end, which refuses the reference.
  while (i < ref.size() && ref[i].isDigit() && ref[i].unicode() < 128 && i - digitsStart < 7) {
    out.row = out.row * 10 + (ref[i].unicode() - u'0');
    ++i;
  }
  if (i != ref.size() || out.column > 16384 || out.row < 1 || out.row > 1048576)
    return std::nullopt;
  return out;
}

QString cellRef(int column, int row) { return columnName(column) + QString::number(row); }

namespace {

bool xmlAllows(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isEscapeAt(const QString& s, qsizetype i) {
  if (i + 7 > s.size() || s[i] != u'_' || s[i + 1] != u'x' || s[i + 6] != u'_') return false;
  for (qsizetype k = i + 2; k < i + 6; ++k) {
    const char16_t c = s[k].unicode();
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
      return false;
  }
  return true;
}

}  // namespace

QString escape(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A full pair is one character and is copied whole; a lone half falls through and is escaped.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out += c;
      out += text[++i];
    } else if (!xmlAllows(c.unicode()) || c.isSurrogate() || c == u'\r') {
      out += QStringLiteral("_x") +
             QStringLiteral("%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper() + u'_';
    } else if (isEscapeAt(text, i)) {
      // "_x0041_" becomes "_x005F_x0041_". unescape turns the first seven characters into "_" and
      // carries on behind them, which gives the text back.
      out += QStringLiteral("_x005F");
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

QString unescape(const QString& text) {
  if (!text.contains(QStringLiteral("_x"))) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (isEscapeAt(text, i)) {
      out += QChar(static_cast<char16_t>(text.mid(i + 2, 4).toUShort(nullptr, 16)));
      i += 6;
    } else {
      out += text[i];
    }
  }
  return out;
}

QString formatNumber(double value) {
  std::array<char, 32> buffer{};
  // The shortest form of a double fits in 32 characters, so the error code is not looked at.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

std::optional<double> parseNumber(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
  if (!pattern.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace xlsxtext
