/*
 * Checks the parts a plot is built from, each without a plot widget: time text, tick steps and
 * positions, the automatic y range, the point storage of a channel and the channel colours. Times
 * are doubles counted in days, so seconds appear as n / 86400.0 and hours as n / 24.0. The layout
 * test joins the parts: it fills channels, builds a PlotLayout from them and reads back its range,
 * ticks and labels.
 */
#include <gtest/gtest.h>

#include <QFont>

#include <cmath>
#include <set>
#include <vector>

#include "platform/OleDate.h"
#include "widgets/PlotChannel.h"
#include "widgets/PlotColors.h"
#include "widgets/PlotLayout.h"
#include "widgets/PlotTicks.h"
#include "widgets/PlotTimeFormat.h"

TEST(PlotTimeFormat, FormatTable) {
  const double t = oledate::fromWallClock(QDate(2026, 3, 5), QTime(7, 4, 9, 25));
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {
      {"hh:nn:ss", "07:04:09"},
      {"h:n:s", "7:4:9"},
      {"HH:NN:SS", "07:04:09"},
      {"yyyy-mm-dd", "2026-03-05"},
      {"yy/m/d", "26/3/5"},
      {"hh:mm", "07:04"},  // minutes right after an hour
      {"ss.zzz", "09.025"},
      {"hh'h' nn\"m\"", "07h 04m"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(formatPlotTime(t, QString::fromUtf8(c.format)), QString::fromUtf8(c.text));
  }
  // A time that is not a number gives empty text. QString equality treats null and empty alike, so
  // either passes.
  EXPECT_EQ(formatPlotTime(std::nan(""), "hh:nn:ss"), QString());
}

TEST(PlotTicks, NiceSteps) {
  struct Case {
    double raw, step;
  } cases[] = {{0.7, 1.0},  {1.0, 1.0},    {1.2, 2.0},   {3.0, 5.0},
               {5.5, 10.0}, {0.013, 0.02}, {42.0, 50.0}, {0.0, 1.0}};
  // Steps round up to 1, 2 or 5 times a power of ten: 1.2 becomes 2, 5.5 becomes 10 and 0.013
  // becomes 0.02. A step that is already round stays, and 0 falls back to 1.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(niceStep(c.raw), c.step) << c.raw;
  EXPECT_EQ(decimalsFor(5.0), 0);
  EXPECT_EQ(decimalsFor(0.5), 1);
  EXPECT_EQ(decimalsFor(0.02), 2);
}

TEST(PlotTicks, ValueTicksCoverTheRange) {
  const PlotTicks t = valueTicks(-3.0, 21.0, 5.0);
  EXPECT_EQ(t.major, (std::vector<double>{0.0, 5.0, 10.0, 15.0, 20.0}));
  EXPECT_EQ(t.minor.front(), -3.0);
  for (double m : t.minor) {
    EXPECT_GE(m, -3.0);
    EXPECT_LE(m, 21.0);
    // std::remainder measures to the nearest multiple of 5, so a minor tick a hair below a major
    // one is caught as well as one a hair above.
    EXPECT_GT(std::fabs(std::remainder(m, 5.0)), 1e-9) << m;
  }
}

TEST(PlotTicks, TimeTicksFallOnWholeWallClockMarks) {
  const double end = oledate::fromWallClock(QDate(2026, 12, 17), QTime(12, 34, 57));
  const double span = 30.0 / 86400.0;
  // Labels need at least 4.2 s apart: the 5 s marks.
  const PlotTicks t = timeTicks(end - span, end, 4.2 / 86400.0);
  // The window runs from 12:34:27 to 12:34:57 and so holds six 5 s marks, from :30 to :55.
  ASSERT_EQ(t.major.size(), 6u);
  EXPECT_NEAR(t.step * 86400.0, 5.0, 1e-9);
  QStringList labels;
  for (double v : t.major) labels << formatPlotTime(v, "hh:nn:ss");
  EXPECT_EQ(labels,
            (QStringList{"12:34:30", "12:34:35", "12:34:40", "12:34:45", "12:34:50", "12:34:55"}));
  // Hours apart when a day is on show.
  const PlotTicks day = timeTicks(end - 1.0, end, 2.5 / 24.0);
  EXPECT_NEAR(day.step * 24.0, 3.0, 1e-9);
  for (double v : day.major) EXPECT_TRUE(formatPlotTime(v, "nn:ss") == "00:00");
}

TEST(PlotLayout, AutomaticYRangeKeepsAMinimumSpanOnRoundTicks) {
  PlotSettings settings;
  settings.yAutoScale = true;
  const double end = 1000.0;
  // Cameras at 150.0 that float arithmetic puts a hair apart, a flat line,
  // and data that needs no widening.
  const struct {
    std::vector<double> values;
    double lo, hi;  // what the axis must show
    double minSpan;
  } cases[] = {
      {{150.0, double(149.99925f)}, 149.99925, 150.0, 2.0},
      {{-20.0}, -20.0, -20.0, 2.0},
      {{20.0, 80.0}, 20.0, 80.0, 60.0},
  };
  for (const auto& c : cases) {
    std::vector<PlotChannel> channels;
    for (double v : c.values) {
      channels.emplace_back(Qt::red);
      // Each value gets a channel of its own, so the range has to be gathered across channels.
      channels.back().insert({end - 5.0 / 86400.0, v});
    }
    const PlotLayout layout(settings, channels, end, QRect(0, 0, 400, 200),
                            QFontMetrics(QFont()));
    SCOPED_TRACE(c.values.front());
    EXPECT_LE(layout.yMin, c.lo);
    EXPECT_GE(layout.yMax, c.hi);
    EXPECT_GE(layout.yMax - layout.yMin, c.minSpan);
    // The upper bound keeps the widening modest: the flat line at -20 may get an axis of 2 to 6
    // units, the data from 20 to 80 one of 60 to 180.
    EXPECT_LE(layout.yMax - layout.yMin, 3 * c.minSpan);
    ASSERT_FALSE(layout.yTicks.major.empty());
    EXPECT_GE(layout.yTicks.step, 0.1);
    // The section after the first point is empty for a whole number, so labels with no decimals
    // pass too.
    for (const QString& label : layout.yLabels) EXPECT_LE(label.section('.', 1).size(), 1) << label.toStdString();
  }
}

TEST(PlotChannel, KeepsOneAnchorLeftOfTheCutoffAndWrapsInOrder) {
  PlotChannel c(Qt::red);
  for (int i = 0; i < 10000; ++i) {
    c.insert({double(i), double(i) * 2});
    // The last cutoff is 9999 - 20.5 = 9978.5. The nearest point left of it, 9978, stays as the
    // anchor, which leaves 9978 to 9999.
    c.dropBefore(i - 20.5);
  }
  ASSERT_EQ(c.size(), 22u);  // 9979 (the anchor at -0.5 of the edge) to 9999
  for (std::size_t k = 0; k < c.size(); ++k) {
    EXPECT_EQ(c.at(k).x, 9978.0 + k);
    EXPECT_EQ(c.at(k).y, 2 * (9978.0 + k));
  }
  // With no point right of the cutoff, no anchor is kept either.
  c.dropBefore(20000.0);
  EXPECT_EQ(c.size(), 0u);
}

// Late points go where their time belongs, also across the ring's wrap, and
// a point with the time of others goes after them.
TEST(PlotChannel, LatePointsTakeTheirPlaceInTime) {
  PlotChannel c(Qt::red);
  for (int i = 0; i < 30; ++i) c.insert({double(i), 0.0});
  c.dropBefore(23.5);  // 23 to 29 stay, far into a ring of 32
  for (int i = 30; i < 38; ++i) c.insert({double(i), 0.0});
  // The channel holds 15 points now, 23 to 37. The late ones fall between two points, on the first
  // one's time and on the last one's.
  c.insert({30.5, 1.0});
  c.insert({23.0, 2.0});
  c.insert({37.0, 3.0});
  std::vector<PlotPoint> got;
  for (std::size_t k = 0; k < c.size(); ++k) got.push_back(c.at(k));
  ASSERT_EQ(got.size(), 18u);
  for (std::size_t k = 1; k < got.size(); ++k) EXPECT_LE(got[k - 1].x, got[k].x) << k;
  EXPECT_EQ(got[0].y, 0.0);  // the earlier 23 s point stays first
  EXPECT_EQ(got[1].y, 2.0);
  // Two points at 23 and the seven from 24 to 30 come before it, hence index 9.
  EXPECT_EQ(got[9].x, 30.5);
  EXPECT_EQ(got.back().y, 3.0);
}

TEST(PlotChannel, AFullRingDropsTheOldest) {
  PlotChannel c(Qt::red);
  const std::size_t n = PlotChannel::kMaxPoints + 100;
  // All points share one time, so each goes behind the last and y tells the order of insertion.
  // The 100 extra inserts push out y 0 to 99.
  for (std::size_t i = 0; i < n; ++i) c.insert({0.0, double(i)});
  ASSERT_EQ(c.size(), PlotChannel::kMaxPoints);
  EXPECT_EQ(c.at(0).y, 100.0);
  EXPECT_EQ(c.at(c.size() - 1).y, double(n - 1));
  EXPECT_EQ(c.storedBytes(), PlotChannel::kMaxPoints * sizeof(PlotPoint));
}

TEST(PlotColors, TwoHundredDistinctColoursOnTheDarkBackground) {
  std::vector<QColor> colours;
  for (int i = 0; i < 200; ++i) colours.push_back(plotChannelColor(i));
  std::set<QRgb> unique;
  for (const QColor& c : colours) unique.insert(c.rgb());
  EXPECT_EQ(unique.size(), 200u);
  // Straight-line distance in RGB, about 442 at most (black to white).
  auto distance = [](const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
  };
  const QColor background(0x40, 0x40, 0x40);
  double closest = 1e9;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    EXPECT_GE(distance(colours[i], background), 100.0) << i;
    for (std::size_t j = i + 1; j < colours.size(); ++j)
      closest = std::min(closest, distance(colours[i], colours[j]));
  }
  EXPECT_GT(closest, 30.0);
  // The first ten, the ones a small plot shows, are far apart.
  for (int i = 0; i < 10; ++i)
    for (int j = i + 1; j < 10; ++j) EXPECT_GT(distance(colours[i], colours[j]), 120.0) << i << j;
}
