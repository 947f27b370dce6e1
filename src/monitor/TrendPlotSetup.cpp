/*
 * Applies one fixed look to a trend plot; the short overload only supplies the camera count and
 * title pattern.
 */
#include "monitor/TrendPlotSetup.h"

#include "camera/ViewRecord.h"
#include "monitor/DarkTheme.h"
#include "widgets/CiPlotX.h"

namespace {

// The date-time axis counts in days, so 30 seconds is 30 / 86400.
constexpr double kSpanDays = 30.0 / 86400.0;

}  // namespace

void setupTrendPlot(CiPlotX& plot) {
  setupTrendPlot(plot, ViewRecord::kCameraCount, QStringLiteral("Cam%1"));
}

void setupTrendPlot(CiPlotX& plot, int channels, const QString& titlePattern) {
  plot.setLegendVisible(false);
  plot.setFrameVisible(false);
  plot.setBackgroundColor(darktheme::kBackground);
  plot.setChannelTitle(0, titlePattern.arg(1));
  plot.setXAxisMinorTicksVisible(false);
  plot.setYAxisMinorTicksVisible(false);
  for (PlotGridLine line :
       {PlotGridLine::XMajor, PlotGridLine::XMinor, PlotGridLine::YMajor, PlotGridLine::YMinor})
    plot.setGridLineVisible(line, false);
  // Channel 0 must already exist, so the loop adds channels - 1 more: 200 needs 199 additions.
  // Calling this twice on one plot would add them again.
  for (int i = 1; i < channels; ++i)
    plot.setChannelTitle(plot.addChannel(), titlePattern.arg(i + 1));
  plot.setXAxisLabelStyle(PlotLabelStyle::DateTime);
  plot.setXAxisLabelFormat(QStringLiteral("hh:nn:ss"));
  plot.setXAxisSpan(kSpanDays);
  plot.setYAxisTitle(QStringLiteral("Temp('C)"));
  plot.setYAxisAutoScale(true);
}
