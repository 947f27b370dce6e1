// Trend plot under the load of 200 cameras: memory over a simulated day of
// samples, and the cost of one repaint at the size of a wide trend band.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <memory>

#include "platform/OleDate.h"
#include "widgets/CiPlotX.h"

namespace {

constexpr int kChannels = 200;
constexpr double kSecond = 1.0 / 86400.0;
const double kStart = oledate::fromWallClock(QDate(2026, 12, 17), QTime(0, 0, 0));

// The live trend's set-up: no legend, frame or grid, auto-scaled degrees.
std::unique_ptr<CiPlotX> trendPlot() {
  auto plot = std::make_unique<CiPlotX>();
  plot->resize(1200, 400);
  plot->setBackgroundColor(0x404040);
  plot->setLegendVisible(false);
  plot->setFrameVisible(false);
  for (PlotGridLine g :
       {PlotGridLine::XMajor, PlotGridLine::XMinor, PlotGridLine::YMajor, PlotGridLine::YMinor})
    plot->setGridLineVisible(g, false);
  plot->setXAxisMinorTicksVisible(false);
  plot->setYAxisMinorTicksVisible(false);
  plot->setXAxisLabelFormat("hh:nn:ss");
  plot->setXAxisSpan(30 * kSecond);
  plot->setYAxisTitle("Temp('C)");
  plot->setYAxisAutoScale(true);
  while (plot->channelCount() < kChannels) plot->addChannel();
  for (int c = 0; c < kChannels; ++c) plot->setChannelTitle(c, QStringLiteral("Cam%1").arg(c + 1));
  plot->setChannelLineWidth(7, 4);
  return plot;
}

double temperature(int channel, double seconds) {
  return 30.0 + channel * 0.2 + 8.0 * std::sin(seconds / 40.0 + channel);
}

// Offers every channel a point every periodMs from t = 0 to t = seconds.
void feed(CiPlotX& plot, int periodMs, int seconds) {
  for (long ms = 0; ms <= seconds * 1000L; ms += periodMs) {
    const double s = ms / 1000.0;
    for (int c = 0; c < kChannels; ++c) plot.addPoint(c, kStart + s * kSecond, temperature(c, s));
  }
}

int mostPointsKept(const CiPlotX& plot) {
  int most = 0;
  for (int c = 0; c < plot.channelCount(); ++c) most = std::max(most, plot.pointCount(c));
  return most;
}

// A day at the live trend's pace: one point per channel every 2 s.
void BM_DayOfTrendPoints(benchmark::State& state) {
  for (auto _ : state) {
    auto plot = trendPlot();
    feed(*plot, 2000, 86400);
    state.counters["offered_per_channel"] = 86400 / 2 + 1;
    state.counters["kept_per_channel"] = mostPointsKept(*plot);
    state.counters["point_bytes"] = static_cast<double>(plot->pointMemoryBytes());
  }
  state.SetItemsProcessed(state.iterations() * kChannels * (86400 / 2 + 1));
}
BENCHMARK(BM_DayOfTrendPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

// One repaint of the full trend into an image.
void repaint(benchmark::State& state, int periodMs) {
  auto plot = trendPlot();
  feed(*plot, periodMs, 600);
  QImage image(plot->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    plot->paintTo(painter, image.rect());
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["points_per_channel"] = mostPointsKept(*plot);
}

// The live trend: 2 s samples, 16 points a channel in the 30 s span.
void BM_RepaintTrend200x2s(benchmark::State& state) { repaint(state, 2000); }
BENCHMARK(BM_RepaintTrend200x2s)->Unit(benchmark::kMillisecond);

// Worst case: all 200 channels at the set-up window's 33 ms pace.
void BM_RepaintTrend200x33ms(benchmark::State& state) { repaint(state, 33); }
BENCHMARK(BM_RepaintTrend200x33ms)->Unit(benchmark::kMillisecond);

// A click finding its channel among 200 full ones.
void BM_ClickHitTest200x33ms(benchmark::State& state) {
  auto plot = trendPlot();
  feed(*plot, 33, 600);
  int found = -1;
  QObject::connect(plot.get(), &CiPlotX::channelClicked, [&](int c) { found = c; });
  const QPoint pos = plot->plotArea().center();
  for (auto _ : state) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), QPointF(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(plot.get(), &press);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ClickHitTest200x33ms)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QApplication>(argc, argv); }
