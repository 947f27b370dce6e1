#include "monitor/TrendPlotSetup.h"

#include "camera/ViewRecord.h"
#include "monitor/CiPlotX.h"
#include "monitor/DarkTheme.h"

namespace {

constexpr double kSpanDays = 30.0 / 86400.0;

}  // namespace

void setupTrendPlot(CiPlotX& plot) {
  plot.setLegendVisible(false);
  plot.setFrameVisible(false);
  plot.setBackgroundColor(darktheme::kBackground);
  plot.setChannelTitle(0, QStringLiteral("Cam1"));
  plot.setXAxisMinorTicksVisible(false);
  plot.setYAxisMinorTicksVisible(false);
  for (PlotGridLine line :
       {PlotGridLine::XMajor, PlotGridLine::XMinor, PlotGridLine::YMajor, PlotGridLine::YMinor})
    plot.setGridLineVisible(line, false);
  for (int i = 1; i < ViewRecord::kCameraCount; ++i)
    plot.setChannelTitle(plot.addChannel(), QStringLiteral("Cam%1").arg(i + 1));
  plot.setXAxisLabelStyle(PlotLabelStyle::DateTime);
  plot.setXAxisLabelFormat(QStringLiteral("hh:nn:ss"));
  plot.setXAxisSpan(kSpanDays);
  plot.setYAxisTitle(QStringLiteral("Temp('C)"));
  plot.setYAxisAutoScale(true);
}
