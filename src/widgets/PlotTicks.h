#pragma once

#include <vector>

// Tick marks of one plot axis, in axis units.
struct PlotTicks {
  std::vector<double> major;  // labelled
  std::vector<double> minor;  // between the major ones, majors excluded
  double step = 0.0;          // between majors
};

// The smallest step of 1, 2 or 5 times a power of ten that is at least `raw`.
double niceStep(double raw);

// Majors every `step` from the first multiple at or above min to max.
PlotTicks valueTicks(double min, double max, double step);

// Ticks of an OLE-date axis on whole seconds, minutes, hours or days of the wall
// clock, majors at least minStepDays apart.
PlotTicks timeTicks(double minDays, double maxDays, double minStepDays);

// Decimals that show every multiple of step exactly (0 for whole steps).
int decimalsFor(double step);
