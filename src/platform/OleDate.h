#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Time stamps of the trend plots and the review chart are OLE dates: days since
// 1899-12-30 00:00 local wall time, the fraction being the time of day. Before
// that day the whole part counts down while the fraction still counts forward
// (-1.25 is 1899-12-29 06:00), as OLE dates always have.
namespace oledate {

inline constexpr qint64 kMsPerDay = 86'400'000;

// A date and a time of day as a wall clock shows them, without time-zone rules.
struct WallClock {
  QDate date;  // invalid when the value cannot be a date
  QTime time;
};

double fromWallClock(QDate date, QTime time);

// The wall time of dt in the local time zone.
double fromDateTime(const QDateTime& dt);

// The local time now, milliseconds dropped: the time stamp of a trend sample.
double nowWholeSeconds();

// Rounded to the millisecond; an invalid date for values that are not finite or
// lie outside the years 100 to 9999.
WallClock toWallClock(double days);

// Local time; invalid where toWallClock gives no date.
QDateTime toDateTime(double days);

}  // namespace oledate
