#pragma once

#include <QFontMetrics>
#include <QPointF>
#include <QRect>
#include <QStringList>
#include <vector>

#include "widgets/PlotChannel.h"
#include "widgets/PlotSettings.h"
#include "widgets/PlotTicks.h"

// Where one picture of a plot puts everything: the data area, the axes' ranges
// and ticks, the legend. Painting and hit-testing both work from it, so a click
// finds a line exactly where it was drawn.
class PlotLayout {
 public:
  // xMaxDays is the right end of the X axis; the span reaches back from it.
  PlotLayout(const PlotSettings& settings, const std::vector<PlotChannel>& channels,
             double xMaxDays, const QRect& area, const QFontMetrics& fm);

  QRect area;
  QRect plotRect;    // the data area; lines are clipped to it
  QRect legendRect;  // empty when the legend is hidden
  double xMin = 0.0, xMax = 1.0;
  double yMin = 0.0, yMax = 1.0;
  PlotTicks xTicks, yTicks;
  QStringList xLabels, yLabels;  // one per major tick
  int legendRowHeight = 0;
  int legendRows = 0;  // channels 0 .. legendRows - 1 fit in the legend

  bool hasPlotArea() const { return plotRect.width() > 1 && plotRect.height() > 1; }
  double toPixelX(double x) const;
  double toPixelY(double y) const;

  // The vertices drawn for a channel, in pixels: the line enters at the left
  // edge, and runs of points in one pixel column shrink to their first, lowest,
  // highest and last value, so a full channel costs about two vertices a column.
  void polyline(const PlotChannel& channel, std::vector<QPointF>& out) const;

  // The channel whose line (or legend row) lies under pos, or -1.
  int channelAt(const std::vector<PlotChannel>& channels, QPoint pos) const;

 private:
  void scaleY(const PlotSettings& settings, const std::vector<PlotChannel>& channels,
              int tickCount);
};
