/*
 * Turns settings, channel data and font metrics into the geometry of one plot picture, then maps
 * data to pixels and a pixel position back to a channel. The constructor works in order of
 * dependency: X range, vertical limits, Y scale, Y label widths, the data rectangle, and last the
 * X ticks, which need that rectangle's width. The mapping methods read the ranges and rectangle it
 * leaves behind. channelAt measures distances to the same vertices that polyline supplies for
 * drawing.
 */
#include "widgets/PlotLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "widgets/PlotTimeFormat.h"

namespace {

// Keeps far-off vertices inside what the rasteriser's fixed-point math takes.
constexpr double kPixelLimit = 1 << 20;

// The least range of an automatic Y axis, in axis units (degrees).
constexpr double kMinAutoSpan = 2.0;

double clampPixel(double v) { return std::clamp(v, -kPixelLimit, kPixelLimit); }

// The position t along the segment is held to 0..1, so a point beyond either end is measured to
// that end. When both ends coincide, t stays 0 and the result is the distance to a.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double len2 = QPointF::dotProduct(ab, ab);
  double t = len2 > 0.0 ? QPointF::dotProduct(p - a, ab) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const QPointF d = p - (a + t * ab);
  return std::hypot(d.x(), d.y());
}

QString valueLabel(double v, int decimals) {
  if (std::fabs(v) < 1e-12) v = 0.0;  // no "-0"
  return QString::number(v, 'f', decimals);
}

}  // namespace

PlotLayout::PlotLayout(const PlotSettings& settings, const std::vector<PlotChannel>& channels,
                       double xMaxDays, const QRect& area_, const QFontMetrics& fm)
    : area(area_) {
  const int textH = fm.height();
  const double span = settings.xSpanDays > 0.0 ? settings.xSpanDays : 1.0;
  xMax = xMaxDays;
  xMin = xMaxDays - span;

  auto xText = [&](double x, double step) {
    return settings.xLabelStyle == PlotLabelStyle::DateTime
               ? formatPlotTime(x, settings.xLabelFormat)
               : valueLabel(x, decimalsFor(step));
  };
  // The real tick step depends on the plot width, which is not known yet. The label at the right
  // end, with decimals for a tenth of the span, stands in for the width of the X labels.
  const int xLabelW = fm.horizontalAdvance(xText(xMax, span / 10.0));

  // Legend at the right, as wide as the longest title it shows.
  int legendW = 0;
  if (settings.legendVisible && !channels.empty()) {
    legendRowHeight = textH + 2;
    int titleW = 0;
    for (const PlotChannel& c : channels) titleW = std::max(titleW, fm.horizontalAdvance(c.title));
    legendW = std::min(titleW + 30, area.width() / 3);
  }

  const int top = area.top() + textH / 2 + 4;
  const int bottom = area.bottom() - textH - 8;
  const int right = area.right() - std::max(xLabelW / 2 + 4, 8) - legendW;

  // Aims at one major tick per two and a half text heights, and at least two: with a text height
  // of 16 and 400 pixels between top and bottom, that is 400 / 40 = 10.
  scaleY(settings, channels, std::max(2, (bottom - top) / std::max(1, textH * 5 / 2)));
  for (double v : yTicks.major) yLabels << valueLabel(v, decimalsFor(yTicks.step));
  int yLabelW = 0;
  for (const QString& s : yLabels) yLabelW = std::max(yLabelW, fm.horizontalAdvance(s));
  const int titleW = settings.yTitle.isEmpty() ? 0 : textH + 4;
  const int left = area.left() + 4 + titleW + yLabelW + 8;

  plotRect = QRect(QPoint(left, top), QPoint(right, bottom));
  if (legendW > 0) {
    legendRect = QRect(QPoint(area.right() - legendW + 4, top), QPoint(area.right() - 2, bottom));
    legendRows =
        std::min<int>(static_cast<int>(channels.size()), legendRect.height() / legendRowHeight);
  }
  if (!hasPlotArea()) return;

  // The part of the span that one label and a gap of three average characters cover. The early
  // return above keeps the division away from a zero width.
  const double minStep = span * (xLabelW + 3 * fm.averageCharWidth()) / plotRect.width();
  xTicks = settings.xLabelStyle == PlotLabelStyle::DateTime
               ? timeTicks(xMin, xMax, minStep)
               : valueTicks(xMin, xMax, niceStep(minStep));
  for (double v : xTicks.major) xLabels << xText(v, xTicks.step);
}

void PlotLayout::scaleY(const PlotSettings& settings, const std::vector<PlotChannel>& channels,
                        int tickCount) {
  yMin = settings.yMin;
  yMax = settings.yMax;
  if (settings.yAutoScale) {
    // These start values leave lo above hi when no point lies within the X range, and the
    // configured limits then stay in force.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const PlotChannel& c : channels) {
      for (std::size_t i = 0; i < c.size(); ++i) {
        const PlotPoint& p = c.at(i);
        if (p.x < xMin || p.x > xMax) continue;
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
      }
    }
    if (lo <= hi) {
      // Near-flat data is shown flat: a narrower range would only magnify
      // float rounding and sensor noise into lines that seem to part.
      if (hi - lo < kMinAutoSpan) {
        const double mid = (lo + hi) / 2.0;
        lo = mid - kMinAutoSpan / 2.0;
        hi = mid + kMinAutoSpan / 2.0;
      }
      // Rounds the limits outwards to multiples of a nice step. Data from 20.1 to 20.5 is first
      // widened to 19.3..21.3; with a tickCount of 10 the step is 0.2 and the axis runs from 19.2
      // to 21.4.
      const double step = niceStep((hi - lo) / tickCount);
      yMin = std::floor(lo / step) * step;
      yMax = std::ceil(hi / step) * step;
    }
  }
  // toPixelY divides by this range, so it must be positive. The negated test also replaces a
  // maximum that is NaN.
  if (!(yMax > yMin)) yMax = yMin + 1.0;
  yTicks = valueTicks(yMin, yMax, niceStep((yMax - yMin) / tickCount));
}

double PlotLayout::toPixelX(double x) const {
  return plotRect.left() + (x - xMin) / (xMax - xMin) * (plotRect.width() - 1);
}

double PlotLayout::toPixelY(double y) const {
  return plotRect.bottom() - (y - yMin) / (yMax - yMin) * (plotRect.height() - 1);
}

void PlotLayout::polyline(const PlotChannel& channel, std::vector<QPointF>& out) const {
  out.clear();
  const std::size_t n = channel.size();
  // A run of points in one pixel column: first, lowest, highest, last.
  long column = std::numeric_limits<long>::min();
  QPointF first, last;
  double low = 0.0, high = 0.0;
  int count = 0;
  // Two or more points in a column become four vertices, with the extremes placed at the first
  // point's x, so a short spike survives the reduction. The call after the loop emits the final
  // run.
  auto flush = [&] {
    if (count == 0) return;
    out.push_back(first);
    if (count > 1) {
      out.emplace_back(first.x(), low);
      out.emplace_back(first.x(), high);
      out.push_back(last);
    }
    count = 0;
  };
  for (std::size_t i = 0; i < n; ++i) {
    PlotPoint p = channel.at(i);
    if (p.x < xMin) {
      // Only the last point before the left edge matters, cut to the edge.
      if (i + 1 >= n || channel.at(i + 1).x < xMin) continue;
      const PlotPoint& q = channel.at(i + 1);
      // Linear interpolation at the edge: with xMin 10, p at (8, 20) and q at (12, 24), y becomes
      // 20 + 4 * 2 / 4 = 22. The divisor is positive because q is not left of xMin while p is.
      p.y = p.y + (q.y - p.y) * (xMin - p.x) / (q.x - p.x);
      p.x = xMin;
    }
    const QPointF px(clampPixel(toPixelX(p.x)), clampPixel(toPixelY(p.y)));
    const long col = std::lround(std::floor(px.x()));
    if (col != column) {
      flush();
      column = col;
      first = last = px;
      low = high = px.y();
      count = 1;
    } else {
      last = px;
      low = std::min(low, px.y());
      high = std::max(high, px.y());
      ++count;
    }
  }
  flush();
}

int PlotLayout::channelAt(const std::vector<PlotChannel>& channels, QPoint pos) const {
  if (legendRows > 0 && legendRect.contains(pos)) {
    const int row = (pos.y() - legendRect.top()) / legendRowHeight;
    return row < legendRows ? row : -1;
  }
  if (!hasPlotArea() || !plotRect.adjusted(-3, -3, 3, 3).contains(pos)) return -1;
  const QPointF p(pos);
  std::vector<QPointF> line;
  int best = -1;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (std::size_t c = 0; c < channels.size(); ++c) {
    polyline(channels[c], line);
    const double tolerance = std::max(4.0, channels[c].lineWidth / 2.0 + 3.0);
    for (std::size_t i = 0; i < line.size(); ++i) {
      // The last vertex is paired with itself, so a channel that shows a single point can still be
      // hit.
      const double d = distanceToSegment(p, line[i], i + 1 < line.size() ? line[i + 1] : line[i]);
      // Later channels are drawn on top: they win a tie.
      if (d <= tolerance && d <= bestDistance) {
        bestDistance = d;
        best = static_cast<int>(c);
      }
    }
  }
  return best;
}
