#pragma once

#include <QColor>
#include <QString>
#include <array>

enum class PlotGridLine { XMajor = 0, XMinor = 1, YMajor = 2, YMinor = 3 };

// How the X axis labels its ticks: plain numbers, or OLE dates shown by the
// axis label format.
enum class PlotLabelStyle { Value, DateTime };

// Everything that sets a plot's look; the widget owns one, the painter reads it.
struct PlotSettings {
  QColor background{0x40, 0x40, 0x40};
  bool legendVisible = true;
  bool frameVisible = true;
  std::array<bool, 4> gridLines{true, true, true, true};  // by PlotGridLine

  PlotLabelStyle xLabelStyle = PlotLabelStyle::DateTime;
  QString xLabelFormat = QStringLiteral("hh:nn:ss");
  double xSpanDays = 30.0 / 86400.0;
  bool xMinorTicks = true;

  QString yTitle;
  bool yAutoScale = false;
  double yMin = 0.0;  // used while auto-scale is off
  double yMax = 100.0;
  bool yMinorTicks = true;

  bool gridLine(PlotGridLine which) const { return gridLines[static_cast<int>(which)]; }
};
