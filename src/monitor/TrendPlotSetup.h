#pragma once

#include <QString>

class CiPlotX;

// The look of the camera trend plots: dark, no legend, frame or grid lines,
// 200 channels "Cam1" to "Cam200" (channel i is camera i), a 30-second time
// axis labelled "hh:nn:ss" and the Y title "Temp('C)" with automatic scale.
void setupTrendPlot(CiPlotX& plot);
// The same look with `channels` channels titled by `titlePattern` ("%1" the
// channel number from 1).
void setupTrendPlot(CiPlotX& plot, int channels, const QString& titlePattern);
