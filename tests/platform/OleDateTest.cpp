/*
 * Checks the conversion between calendar time and a day count in a double, where 0.0 is midnight
 * of 30 December 1899 and the fraction is the time of day. Table values are converted both ways,
 * and further tests cover rounding, time zones, values outside the calendar and the current time.
 */
#include "platform/OleDate.h"

#include <gtest/gtest.h>

#include <limits>

TEST(OleDate, WallClockTable) {
  struct Case {
    QDate date;
    QTime time;
    double days;
  } cases[] = {
      {{1899, 12, 30}, {0, 0}, 0.0},      {{1899, 12, 30}, {12, 0}, 0.5},
      {{1899, 12, 30}, {6, 0}, 0.25},     {{1899, 12, 31}, {0, 0}, 1.0},
      {{1900, 1, 1}, {18, 0}, 2.75},      {{2000, 1, 1}, {0, 0}, 36526.0},
      {{2026, 12, 17}, {12, 0}, 46373.5}, {{1899, 12, 29}, {0, 0}, -1.0},
      {{1899, 12, 29}, {6, 0}, -1.25},  // whole part down, fraction still forward
      {{1899, 12, 28}, {18, 0}, -2.75},
  };
  // Before day zero the fraction adds to the size of the number, not to its value: 28 December at
  // 18:00 is day -2 and three quarters, written -2.75, where plain arithmetic would give -1.25.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " " +
                 c.time.toString().toStdString());
    EXPECT_DOUBLE_EQ(oledate::fromWallClock(c.date, c.time), c.days);
    const oledate::WallClock back = oledate::toWallClock(c.days);
    EXPECT_EQ(back.date, c.date);
    EXPECT_EQ(back.time, c.time);
  }
}

TEST(OleDate, SecondsRoundTripToTheMillisecond) {
  const QDate day(2026, 3, 5);
  // Steps of 7 seconds reach every second-of-minute value without trying all 86400.
  for (int s = 0; s < 86400; s += 7) {
    const QTime t = QTime(0, 0).addSecs(s);
    const oledate::WallClock back = oledate::toWallClock(oledate::fromWallClock(day, t));
    ASSERT_EQ(back.date, day) << s;
    ASSERT_EQ(back.time, t) << s;
  }
  // Just below midnight rounds to the next day, not to 24:00 of the same one.
  const oledate::WallClock carry = oledate::toWallClock(46373.0 - 1e-10);
  // 46373.0 is midnight of this day; 1e-10 of a day is under 9 microseconds, which rounds away at
  // millisecond precision.
  EXPECT_EQ(carry.date, QDate(2026, 12, 17));
  EXPECT_EQ(carry.time, QTime(0, 0));
}

TEST(OleDate, LocalDateTimeKeepsTheWallClock) {
  const QDateTime local(QDate(2026, 7, 1), QTime(14, 30, 15), Qt::LocalTime);
  const double days = oledate::fromDateTime(local);
  EXPECT_DOUBLE_EQ(days, oledate::fromWallClock(QDate(2026, 7, 1), QTime(14, 30, 15)));
  EXPECT_EQ(oledate::toDateTime(days), local);
  // A time stamp given in UTC counts by the local wall clock it shows.
  EXPECT_DOUBLE_EQ(oledate::fromDateTime(local.toUTC()), days);
}

TEST(OleDate, ValuesThatAreNoDate) {
  for (double v : {std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity(), 1e12, -1e12}) {
    EXPECT_FALSE(oledate::toWallClock(v).date.isValid()) << v;
    EXPECT_FALSE(oledate::toDateTime(v).isValid()) << v;
  }
}

TEST(OleDate, NowHasWholeSeconds) {
  // One second of slack on each side, because dropping the milliseconds can put the result before
  // the moment of the call.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  const double now = oledate::nowWholeSeconds();
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);
  const QDateTime back = oledate::toDateTime(now);
  EXPECT_EQ(back.time().msec(), 0);
  EXPECT_LE(before, back);
  EXPECT_LE(back, after);
}
