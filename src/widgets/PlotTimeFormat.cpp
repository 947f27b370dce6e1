/*
 * Converts an OLE date to wall-clock parts, then walks the format once from left to right. Each
 * run of one letter, whatever its case, is consumed as a unit and its length sets the padding.
 * Quoted text and other characters are copied, and the only state carried between runs is whether
 * an hour came last.
 */
#include "widgets/PlotTimeFormat.h"

#include "platform/OleDate.h"

namespace {

// Length of the run of letter c (case-blind) at format[i].
qsizetype runLength(const QString& format, qsizetype i, char16_t c) {
  qsizetype n = 0;
  while (i + n < format.size() && format[i + n].toLower() == QChar(c)) ++n;
  return n;
}

QString number(int value, int width) { return QString::number(value).rightJustified(width, u'0'); }

}  // namespace

QString formatPlotTime(double days, const QString& format) {
  const oledate::WallClock wall = oledate::toWallClock(days);
  if (!wall.date.isValid()) return {};
  const QDate& d = wall.date;
  const QTime& t = wall.time;

  QString out;
  bool afterHour = false;
  for (qsizetype i = 0; i < format.size();) {
    const QChar ch = format[i];
    if (ch == u'"' || ch == u'\'') {
      const qsizetype end = format.indexOf(ch, i + 1);
      // A quote that is never closed takes the rest of the format as literal text.
      const qsizetype stop = end < 0 ? format.size() : end;
      out += QStringView(format).mid(i + 1, stop - i - 1);
      i = end < 0 ? format.size() : end + 1;
      continue;
    }
    const char16_t c = ch.toLower().unicode();
    const qsizetype n = runLength(format, i, c);
    // One letter gives the number as it is, two or more pad it.
    const auto field = [&](int value) { out += number(value, n >= 2 ? 2 : 1); };
    switch (c) {
      case u'y':
        out += n >= 3 ? number(d.year(), 4) : number(d.year() % 100, 2);
        break;
      case u'm':
        field(afterHour ? t.minute() : d.month());
        break;
      case u'd':
        field(d.day());
        break;
      case u'h':
        field(t.hour());
        break;
      case u'n':
        field(t.minute());
        break;
      case u's':
        field(t.second());
        break;
      case u'z':
        out += number(t.msec(), n >= 3 ? 3 : 1);
        break;
      default:
        out += QStringView(format).mid(i, n > 0 ? n : 1);
        i += n > 0 ? n : 1;
        continue;
    }
    // Literals skip this line through continue, so the colon in "hh:mm" keeps the flag and mm
    // means minutes. Any other field clears it, so mm in "dd.mm" is the month.
    afterHour = c == u'h';
    i += n;
  }
  return out;
}
