/*
 * Paints a finished layout, adding only small offsets for tick marks, text and legend samples.
 * paintPlot fills the background, then draws grid, channel lines and axes in that order, so the
 * data covers the grid and the axes stay visible over the data. The legend and frame follow, and
 * neither needs a usable data area. The helpers change pens freely, since the outer save and
 * restore give the caller its painter state back.
 */
#include "widgets/PlotPainter.h"

#include <QFontMetrics>

namespace {

// Axis text in the dark theme's light grey, or black on a light background.
QColor textColorOn(const QColor& background) {
  return background.lightnessF() < 0.5 ? QColor(0xC8, 0xC8, 0xC8) : QColor(Qt::black);
}

// Blends each component linearly: t = 0 gives a and t = 1 gives b. From a background of 0x40
// towards text of 0xC8, t = 0.15 gives about 84, a faint grey.
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

void drawGrid(QPainter& p, const PlotLayout& l, const PlotSettings& s, const QColor& text) {
  const QRect& r = l.plotRect;
  auto vertical = [&](const std::vector<double>& xs) {
    for (double x : xs)
      p.drawLine(QPointF(l.toPixelX(x), r.top()), QPointF(l.toPixelX(x), r.bottom()));
  };
  auto horizontal = [&](const std::vector<double>& ys) {
    for (double y : ys)
      p.drawLine(QPointF(r.left(), l.toPixelY(y)), QPointF(r.right(), l.toPixelY(y)));
  };
  // Minor lines go first so that the stronger major lines cover them at crossings. Pen width 0 is
  // Qt's cosmetic pen, one pixel wide under any transform.
  p.setPen(QPen(mix(s.background, text, 0.15), 0));
  if (s.gridLine(PlotGridLine::XMinor)) vertical(l.xTicks.minor);
  if (s.gridLine(PlotGridLine::YMinor)) horizontal(l.yTicks.minor);
  p.setPen(QPen(mix(s.background, text, 0.3), 0));
  if (s.gridLine(PlotGridLine::XMajor)) vertical(l.xTicks.major);
  if (s.gridLine(PlotGridLine::YMajor)) horizontal(l.yTicks.major);
}

void drawAxes(QPainter& p, const PlotLayout& l, const PlotSettings& s, const QColor& text) {
  const QRect& r = l.plotRect;
  const QFontMetrics fm = p.fontMetrics();
  p.setPen(QPen(text, 0));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.bottomLeft(), r.topLeft());

  for (std::size_t i = 0; i < l.xTicks.major.size(); ++i) {
    const double x = l.toPixelX(l.xTicks.major[i]);
    p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() + 5));
    // Labels and major ticks are parallel lists filled by the layout, so one index serves both.
    const QString& label = l.xLabels[static_cast<qsizetype>(i)];
    const int w = fm.horizontalAdvance(label);
    p.drawText(QPointF(x - w / 2.0, r.bottom() + 6 + fm.ascent()), label);
  }
  if (s.xMinorTicks)
    for (double v : l.xTicks.minor)
      p.drawLine(QPointF(l.toPixelX(v), r.bottom()), QPointF(l.toPixelX(v), r.bottom() + 2));

  for (std::size_t i = 0; i < l.yTicks.major.size(); ++i) {
    const double y = l.toPixelY(l.yTicks.major[i]);
    p.drawLine(QPointF(r.left() - 5, y), QPointF(r.left(), y));
    const QString& label = l.yLabels[static_cast<qsizetype>(i)];
    const int w = fm.horizontalAdvance(label);
    p.drawText(QPointF(r.left() - 7 - w, y + fm.ascent() / 2.0 - 1), label);
  }
  if (s.yMinorTicks)
    for (double v : l.yTicks.minor)
      p.drawLine(QPointF(r.left() - 2, l.toPixelY(v)), QPointF(r.left(), l.toPixelY(v)));

  if (!s.yTitle.isEmpty()) {
    p.save();
    // Moves the origin to the title's baseline at mid-height; after the turn, the text's x
    // direction points up the screen. Starting at minus half the text width therefore centres the
    // title on the plot.
    p.translate(l.area.left() + 4 + fm.ascent(), r.center().y());
    p.rotate(-90);
    p.drawText(QPointF(-fm.horizontalAdvance(s.yTitle) / 2.0, 0), s.yTitle);
    p.restore();
  }
}

QPen linePen(const PlotChannel& c) {
  // Widths up to 1 use the cosmetic pen. Flat caps add no length at the ends, and bevel joins
  // avoid the long spikes that mitred corners would make where a trace turns sharply.
  QPen pen(c.color(), c.lineWidth <= 1 ? 0 : c.lineWidth);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::BevelJoin);
  return pen;
}

void drawLines(QPainter& p, const PlotLayout& l, const std::vector<PlotChannel>& channels) {
  p.save();
  // Vertices can lie far above or below the plot when values leave the Y range, so the clip keeps
  // them off the labels and legend.
  p.setClipRect(l.plotRect);
  std::vector<QPointF> line;
  // Room for four vertices per pixel column plus a few spare. The buffer is shared by the
  // channels, as polyline clears it before filling it.
  line.reserve(4 * static_cast<std::size_t>(l.plotRect.width()) + 8);
  for (const PlotChannel& c : channels) {
    l.polyline(c, line);
    if (line.empty()) continue;
    p.setPen(linePen(c));
    // A polyline needs two vertices to have a segment, so a lone one is drawn as a point.
    if (line.size() == 1)
      p.drawPoint(line.front());
    else
      p.drawPolyline(line.data(), static_cast<int>(line.size()));
  }
  p.restore();
}

void drawLegend(QPainter& p, const PlotLayout& l, const std::vector<PlotChannel>& channels,
                const QColor& text) {
  const QFontMetrics fm = p.fontMetrics();
  for (int i = 0; i < l.legendRows; ++i) {
    const PlotChannel& c = channels[static_cast<std::size_t>(i)];
    const int y = l.legendRect.top() + i * l.legendRowHeight;
    const double mid = y + l.legendRowHeight / 2.0;
    p.setPen(linePen(c));
    p.drawLine(QPointF(l.legendRect.left(), mid), QPointF(l.legendRect.left() + 18, mid));
    p.setPen(QPen(text, 0));
    p.drawText(QPointF(l.legendRect.left() + 24, y + 1 + fm.ascent()),
               fm.elidedText(c.title, Qt::ElideRight, l.legendRect.width() - 24));
  }
}

}  // namespace

void paintPlot(QPainter& painter, const PlotLayout& layout, const PlotSettings& settings,
               const std::vector<PlotChannel>& channels) {
  const QColor text = textColorOn(settings.background);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(layout.area, settings.background);
  if (layout.hasPlotArea()) {
    drawGrid(painter, layout, settings, text);
    drawLines(painter, layout, channels);
    drawAxes(painter, layout, settings, text);
  }
  if (layout.legendRows > 0) drawLegend(painter, layout, channels, text);
  if (settings.frameVisible) {
    painter.setPen(QPen(text, 0));
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height; the smaller rectangle keeps it inside the area.
    painter.drawRect(layout.area.adjusted(0, 0, -1, -1));
  }
  painter.restore();
}
