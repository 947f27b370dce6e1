#pragma once

#include <QPainter>
#include <vector>

#include "widgets/PlotChannel.h"
#include "widgets/PlotLayout.h"
#include "widgets/PlotSettings.h"

// Draws one picture of a plot as the layout places it. Lines are drawn without
// antialiasing: crisp one-pixel traces, and cheap enough for 200 channels.
void paintPlot(QPainter& painter, const PlotLayout& layout, const PlotSettings& settings,
               const std::vector<PlotChannel>& channels);
