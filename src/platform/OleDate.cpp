/*
 * Converts between a wall-clock date and time and a signed count of days with the time of day as
 * its fraction. The arithmetic sits in fromWallClock and toWallClock; the QDateTime functions add
 * only the local time zone.
 */
#include "platform/OleDate.h"

#include <cmath>

namespace oledate {
namespace {

const QDate kEpoch(1899, 12, 30);
// 0100-01-01 and 9999-12-31 23:59:59.999, the range OLE dates allow.
constexpr double kMinDays = -657434.0;
constexpr double kMaxDays = 2958466.0;

}  // namespace

double fromWallClock(QDate date, QTime time) {
  const double wholeDays = static_cast<double>(kEpoch.daysTo(date));
  const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / double(kMsPerDay) : 0.0;
  // For 1899-12-28 18:00 the parts are -2 and 0.75, giving -2.75. Adding them would give -1.25,
  // which reads back as 1899-12-29 06:00.
  return wholeDays >= 0 ? wholeDays + fraction : wholeDays - fraction;
}

double fromDateTime(const QDateTime& dt) {
  const QDateTime local = dt.toLocalTime();
  return fromWallClock(local.date(), local.time());
}

double nowWholeSeconds() {
  const QDateTime now = QDateTime::currentDateTime();
  const QTime t = now.time();
  return fromWallClock(now.date(), QTime(t.hour(), t.minute(), t.second()));
}

WallClock toWallClock(double days) {
  // Times on the first day run downwards from kMinDays: -657434.75 is 18:00 on that day, so the
  // lower limit lies one day further down.
  if (!std::isfinite(days) || days <= kMinDays - 1.0 || days >= kMaxDays) return {};
  const double wholeDays = std::trunc(days);
  qint64 ms = std::llround(std::fabs(days - wholeDays) * double(kMsPerDay));
  QDate date = kEpoch.addDays(static_cast<qint64>(wholeDays));
  if (ms >= kMsPerDay) {
    // Rounded up to the next midnight, which is later on the wall clock for
    // either sign of the whole part.
    ms -= kMsPerDay;
    date = date.addDays(1);
  }
  return {date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms))};
}

QDateTime toDateTime(double days) {
  const WallClock wall = toWallClock(days);
  if (!wall.date.isValid()) return {};
  return QDateTime(wall.date, wall.time, Qt::LocalTime);
}

}  // namespace oledate
