#include "widgets/CiPlotX.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>

#include <vector>

#include "platform/OleDate.h"

namespace {

constexpr double kSecond = 1.0 / 86400.0;

// A plot reduced to its lines: no legend, frame or grid, a fixed 0..100 range.
class PlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plot.resize(600, 300);
    plot.setLegendVisible(false);
    plot.setFrameVisible(false);
    for (PlotGridLine g :
         {PlotGridLine::XMajor, PlotGridLine::XMinor, PlotGridLine::YMajor, PlotGridLine::YMinor})
      plot.setGridLineVisible(g, false);
    plot.setXAxisSpan(30 * kSecond);
    plot.setYAxisRange(0.0, 100.0);
  }

  // A new plot has channel 0 already.
  void channels(int n) {
    while (plot.channelCount() < n) plot.addChannel();
  }

  // Channel `c` gets y from t0 + fromS to t0 + toS seconds, every 2 s.
  void fill(int c, double y, int fromS, int toS) {
    for (int s = fromS; s <= toS; s += 2) plot.addPoint(c, t0 + s * kSecond, y);
  }

  // Row of a value with the 0..100 range, worked out from the data area alone.
  int rowOf(double y) const {
    const QRect r = plot.plotArea();
    return r.bottom() - static_cast<int>(std::lround(y / 100.0 * (r.height() - 1)));
  }

  // Whether column x holds colour c within a row of `row`.
  static bool colourNear(const QImage& image, int x, int row, QColor c) {
    for (int y = row - 1; y <= row + 1; ++y)
      if (image.pixelColor(x, y) == c) return true;
    return false;
  }

  // Columns of the data area (edges left out) whose row shows colour c.
  int columnsWith(const QImage& image, int row, QColor c, int fromX, int toX) const {
    int n = 0;
    for (int x = fromX; x <= toX; ++x) n += colourNear(image, x, row, c) ? 1 : 0;
    return n;
  }

  QImage picture() { return plot.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  CiPlotX plot;
  const double t0 = oledate::fromWallClock(QDate(2026, 12, 17), QTime(12, 0, 0));
};

void click(QWidget& w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), w.mapToGlobal(QPointF(pos)), button,
                    button, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), w.mapToGlobal(QPointF(pos)), button,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &release);
}

}  // namespace

TEST_F(PlotTest, PointsLandOnTheirRowsAcrossTheSpan) {
  EXPECT_EQ(plot.channelCount(), 1);
  EXPECT_EQ(plot.addChannel(), 1);
  EXPECT_EQ(plot.addChannel(), 2);
  fill(0, 25.0, 0, 30);
  fill(1, 75.0, 0, 30);
  fill(2, 50.0, 16, 30);  // only the newer half of the span
  const QImage image = picture();
  const QRect r = plot.plotArea();
  const int left = r.left() + 2, right = r.right() - 2, width = right - left + 1;

  EXPECT_EQ(columnsWith(image, rowOf(25.0), plot.channelColor(0), left, right), width);
  EXPECT_EQ(columnsWith(image, rowOf(75.0), plot.channelColor(1), left, right), width);
  EXPECT_EQ(columnsWith(image, rowOf(75.0), plot.channelColor(0), left, right), 0);
  EXPECT_EQ(columnsWith(image, rowOf(25.0), plot.channelColor(1), left, right), 0);

  // Channel 2 starts just past the middle.
  const int mid = r.left() + (r.width() - 1) * 16 / 30;
  EXPECT_EQ(columnsWith(image, rowOf(50.0), plot.channelColor(2), left, mid - 2), 0);
  EXPECT_EQ(columnsWith(image, rowOf(50.0), plot.channelColor(2), mid + 1, right), right - mid);
}

TEST_F(PlotTest, TheSpanScrollsToTheNewestPoints) {
  channels(2);
  fill(0, 80.0, 0, 18);
  fill(1, 60.0, 0, 10);  // a camera that stopped early
  fill(0, 20.0, 20, 60);

  const auto [xMin, xMax] = plot.visibleXRange();
  EXPECT_NEAR(xMax, t0 + 60 * kSecond, 1e-9);
  EXPECT_NEAR(xMin, t0 + 30 * kSecond, 1e-9);

  const QImage image = picture();
  const QRect r = plot.plotArea();
  const int left = r.left() + 2, right = r.right() - 2;
  EXPECT_EQ(columnsWith(image, rowOf(80.0), plot.channelColor(0), left, right), 0);
  EXPECT_EQ(columnsWith(image, rowOf(60.0), plot.channelColor(1), left, right), 0);
  EXPECT_EQ(columnsWith(image, rowOf(20.0), plot.channelColor(0), left, right), right - left + 1);

  // What scrolled out is gone: 16 points cover the 30 s span, the stopped
  // channel keeps nothing.
  EXPECT_EQ(plot.pointCount(0), 16);
  EXPECT_EQ(plot.pointCount(1), 0);
}

// Daylight saving ending, or a time correction: the wall clock goes back by
// more than the plot shows. The plot goes on at the new time at once instead
// of dropping every point until the clock has caught up again.
TEST_F(PlotTest, AClockSteppedBackFurtherThanTheSpanStartsThePlotAgainAtTheNewTime) {
  const struct {
    const char* what;
    double backS;
  } steps[] = {{"one hour", 3600.0}, {"just over the span", 31.0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    plot.clearData();
    channels(2);
    fill(0, 80.0, 0, 60);
    fill(1, 60.0, 0, 60);
    const double stepped = t0 + (60.0 - step.backS) * kSecond;
    for (int s = 0; s <= 10; s += 2) plot.addPoint(0, stepped + s * kSecond, 20.0);

    const auto [xMin, xMax] = plot.visibleXRange();
    EXPECT_NEAR(xMax, stepped + 10 * kSecond, 1e-9);
    EXPECT_EQ(plot.pointCount(0), 6);
    // What was drawn before the step belongs to another stretch of time.
    EXPECT_EQ(plot.pointCount(1), 0);
    const QImage image = picture();
    const QRect r = plot.plotArea();
    const int newest = r.right() - 2, tenBefore = r.right() - (r.width() - 1) / 3 + 2;
    EXPECT_EQ(columnsWith(image, rowOf(20.0), plot.channelColor(0), tenBefore, newest),
              newest - tenBefore + 1);
    EXPECT_EQ(columnsWith(image, rowOf(80.0), plot.channelColor(0), r.left() + 2, newest), 0);
  }
}

// A step back inside the span (a replay stepped back a frame) keeps every
// point, and the line runs forward in time through the late one.
TEST_F(PlotTest, ALatePointInsideTheSpanTakesItsPlaceInTime) {
  fill(0, 80.0, 0, 20);
  plot.addPoint(0, t0 + 15 * kSecond, 20.0);
  EXPECT_EQ(plot.pointCount(0), 12);
  const auto [xMin, xMax] = plot.visibleXRange();
  EXPECT_NEAR(xMax, t0 + 20 * kSecond, 1e-9);
  // The line dips to 20 at 15 s and is back at 80 by 16 s; drawn in the
  // order the points came it would run back from 20 s to 15 s instead,
  // crossing 50 at 17.5 s.
  const QImage image = picture();
  const QRect r = plot.plotArea();
  auto column = [&](double s) {
    return r.left() + static_cast<int>((s - (20 - 30)) / 30.0 * (r.width() - 1));
  };
  EXPECT_TRUE(colourNear(image, column(15), rowOf(20.0), plot.channelColor(0)));
  EXPECT_EQ(columnsWith(image, rowOf(50.0), plot.channelColor(0), column(16.5), r.right() - 2), 0);
}

TEST_F(PlotTest, ADayOfPointsKeepsOnlyTheSpan) {
  for (int s = 0; s < 86400; s += 2) plot.addPoint(0, t0 + s * kSecond, (s % 200) * 0.5);
  EXPECT_EQ(plot.pointCount(0), 16);
  EXPECT_LE(plot.pointMemoryBytes(), 64u * sizeof(PlotPoint));
}

TEST_F(PlotTest, AClickNearALineNamesItsChannel) {
  channels(2);
  fill(0, 25.0, 0, 30);
  fill(1, 75.0, 0, 30);
  std::vector<int> channels;
  std::vector<QPoint> clicks;
  QObject::connect(&plot, &CiPlotX::channelClicked, [&](int c) { channels.push_back(c); });
  QObject::connect(&plot, &CiPlotX::plotClicked, [&](int x, int y) { clicks.emplace_back(x, y); });
  const int x = plot.plotArea().center().x();

  click(plot, QPoint(x, rowOf(75.0) + 2));
  click(plot, QPoint(x - 100, rowOf(25.0) - 3));
  click(plot, QPoint(x, rowOf(50.0)));  // between the lines
  click(plot, QPoint(x, rowOf(75.0)), Qt::RightButton);
  EXPECT_EQ(channels, (std::vector<int>{1, 0}));
  EXPECT_EQ(clicks.size(), 3u);
  EXPECT_EQ(clicks.front(), QPoint(x, rowOf(75.0) + 2));

  // A wide line is easier to hit.
  plot.setChannelLineWidth(0, 4);
  click(plot, QPoint(x, rowOf(25.0) + 5));
  EXPECT_EQ(channels.back(), 0);
  EXPECT_EQ(channels.size(), 3u);
}

TEST_F(PlotTest, LineWidthsWidenTheTrace) {
  channels(2);
  fill(0, 25.0, 0, 30);
  fill(1, 75.0, 0, 30);
  plot.setChannelLineWidth(1, 4);
  EXPECT_EQ(plot.channelLineWidth(0), 1);
  EXPECT_EQ(plot.channelLineWidth(1), 4);
  const QImage image = picture();
  auto thickness = [&](int c, int row) {
    int n = 0;
    for (int y = row - 6; y <= row + 6; ++y)
      n += image.pixelColor(plot.plotArea().center().x(), y) == plot.channelColor(c) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(thickness(0, rowOf(25.0)), 1);
  EXPECT_EQ(thickness(1, rowOf(75.0)), 4);
}

TEST_F(PlotTest, ClearDataKeepsChannelsTitlesAndWidths) {
  channels(3);
  for (int i = 0; i < 3; ++i) {
    plot.setChannelTitle(i, QStringLiteral("Cam%1").arg(i + 1));
    fill(i, 20.0 + 30 * i, 0, 30);
  }
  plot.setChannelLineWidth(2, 3);
  plot.clearData();

  EXPECT_EQ(plot.channelCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(plot.channelTitle(i), QStringLiteral("Cam%1").arg(i + 1));
    EXPECT_EQ(plot.pointCount(i), 0);
  }
  EXPECT_EQ(plot.channelLineWidth(2), 3);
  EXPECT_EQ(plot.pointMemoryBytes(), 0u);
  const QImage cleared = picture();
  const QRect r = plot.plotArea();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(columnsWith(cleared, rowOf(20.0 + 30 * i), plot.channelColor(i), r.left() + 2,
                          r.right() - 2),
              0);

  // The next recording may be older than the last: the axis follows it.
  const double earlier = t0 - 3600 * kSecond;
  plot.addPoint(1, earlier, 40.0);
  plot.addPoint(1, earlier + 2 * kSecond, 40.0);
  EXPECT_EQ(plot.pointCount(1), 2);
  EXPECT_NEAR(plot.visibleXRange().second, earlier + 2 * kSecond, 1e-9);
}

TEST_F(PlotTest, HostsTitleChannelZeroThenAddTheRest) {
  CiPlotX trend;
  trend.setChannelTitle(0, "Cam1");
  for (int i = 1; i < 200; ++i) {
    trend.addChannel();
    trend.setChannelTitle(i, QStringLiteral("Cam%1").arg(i + 1));
  }
  ASSERT_EQ(trend.channelCount(), 200);
  EXPECT_EQ(trend.channelTitle(0), "Cam1");
  EXPECT_EQ(trend.channelTitle(199), "Cam200");
  EXPECT_NE(trend.channelColor(0), trend.channelColor(199));
}

TEST_F(PlotTest, RemovingChannelsStartsTheNumberingAgain) {
  channels(2);
  plot.setChannelTitle(1, "old");
  fill(1, 50.0, 0, 4);
  plot.removeAllChannels();
  EXPECT_EQ(plot.channelCount(), 0);
  EXPECT_EQ(plot.addChannel(), 0);
  EXPECT_EQ(plot.addChannel(), 1);
  EXPECT_EQ(plot.channelTitle(1), QString());
  EXPECT_EQ(plot.pointCount(1), 0);
  EXPECT_EQ(plot.channelLineWidth(1), 1);
}

TEST_F(PlotTest, CallsOnMissingChannelsAndBadValuesChangeNothing) {
  plot.setChannelTitle(3, "x");
  plot.setChannelLineWidth(-1, 4);
  plot.addPoint(1, t0, 20.0);
  plot.addPoint(0, std::numeric_limits<double>::quiet_NaN(), 20.0);
  plot.addPoint(0, t0, std::numeric_limits<double>::infinity());
  EXPECT_EQ(plot.pointCount(0), 0);
  EXPECT_EQ(plot.pointCount(1), 0);
  EXPECT_EQ(plot.channelTitle(3), QString());
  EXPECT_EQ(plot.channelLineWidth(-1), 0);
  EXPECT_EQ(plot.channelCount(), 1);

  plot.setXAxisSpan(0.0);
  plot.setXAxisSpan(-1.0);
  EXPECT_DOUBLE_EQ(plot.xAxisSpan(), 30 * kSecond);
  plot.setYAxisRange(50.0, 50.0);
  EXPECT_EQ(plot.visibleYRange(), (std::pair<double, double>{0.0, 100.0}));
}

TEST_F(PlotTest, AutoScaleFollowsThePointsInsideTheSpan) {
  plot.setYAxisAutoScale(true);
  fill(0, 21.0, 0, 10);
  fill(0, 29.0, 12, 20);
  auto [lo, hi] = plot.visibleYRange();
  EXPECT_LE(lo, 21.0);
  EXPECT_GE(hi, 29.0);
  EXPECT_GE(lo, 10.0);
  EXPECT_LE(hi, 40.0);

  fill(0, 300.0, 22, 60);  // the old values scroll out
  std::tie(lo, hi) = plot.visibleYRange();
  EXPECT_LE(lo, 300.0);
  EXPECT_GT(lo, 29.0);
  EXPECT_GE(hi, 300.0);

  // Fitting once fixes the range; later points do not move it.
  plot.setYAxisAutoScale(false);
  plot.fitYAxisToData();
  const auto fitted = plot.visibleYRange();
  fill(0, 900.0, 62, 64);
  EXPECT_EQ(plot.visibleYRange(), fitted);
}

TEST_F(PlotTest, BackgroundColourIsABgrValue) {
  plot.setBackgroundColor(0x00102030);
  EXPECT_EQ(plot.backgroundColor(), 0x00102030u);
  const QImage image = picture();
  EXPECT_EQ(image.pixelColor(1, 1), QColor(0x30, 0x20, 0x10));
  EXPECT_EQ(image.pixelColor(plot.plotArea().center()), QColor(0x30, 0x20, 0x10));
}

TEST_F(PlotTest, SavePictureWritesABitmapOfThePlot) {
  fill(0, 25.0, 0, 30);
  QTemporaryDir dir;
  const QString path = dir.filePath("chart.bmp");
  ASSERT_TRUE(plot.savePicture(path));

  QImageReader reader(path);
  EXPECT_EQ(reader.format(), QByteArray("bmp"));
  const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), plot.size());
  const QRect r = plot.plotArea();
  EXPECT_EQ(columnsWith(image, rowOf(25.0), plot.channelColor(0), r.left() + 2, r.right() - 2),
            r.width() - 4);

  // The report reads the picture back with OpenCV as a colour image.
  const cv::Mat bgr = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
  ASSERT_EQ(bgr.cols, plot.width());
  ASSERT_EQ(bgr.rows, plot.height());
  const QColor bg = image.pixelColor(r.center());
  const cv::Vec3b px = bgr.at<cv::Vec3b>(r.center().y(), r.center().x());
  EXPECT_EQ(px, cv::Vec3b(bg.blue(), bg.green(), bg.red()));

  EXPECT_FALSE(plot.savePicture(dir.filePath("missing/chart.bmp")));
}

TEST_F(PlotTest, APlotTooSmallForItsAxesStillPaintsAndSaves) {
  fill(0, 25.0, 0, 30);
  plot.setLegendVisible(true);
  QTemporaryDir dir;
  for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(30, 12)}) {
    plot.resize(size);
    const QImage image = picture();
    EXPECT_EQ(image.size(), size);
    const QString path = dir.filePath(QStringLiteral("chart%1.bmp").arg(size.width()));
    ASSERT_TRUE(plot.savePicture(path));
    EXPECT_EQ(QImage(path).size(), size.expandedTo(QSize(1, 1)));
  }
}
