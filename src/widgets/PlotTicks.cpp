/*
 * Chooses readable tick steps and places major and minor ticks on their multiples. valueTicks
 * takes its step from the caller, while timeTicks picks one from a table in seconds and falls back
 * to decimal steps of whole days. Both hand the placing to ticksEvery, which works in whichever
 * unit it is given.
 */
#include "widgets/PlotTicks.h"

#include <algorithm>
#include <cmath>

namespace {

// More ticks than this means a degenerate range; draw none rather than loop.
constexpr double kMaxTicks = 2000.0;

struct TimeStep {
  double seconds;
  int minorDivisions;
};

// Steps that divide a day, so every tick falls on the same wall-clock marks
// whatever the day.
constexpr TimeStep kTimeSteps[] = {
    {0.001, 5}, {0.002, 2}, {0.005, 5}, {0.01, 5},  {0.02, 2},  {0.05, 5},  {0.1, 5},
    {0.2, 2},   {0.5, 5},   {1, 5},     {2, 2},     {5, 5},     {10, 5},    {15, 3},
    {30, 3},    {60, 6},    {120, 2},   {300, 5},   {600, 5},   {900, 3},   {1800, 3},
    {3600, 6},  {7200, 2},  {10800, 3}, {21600, 6}, {43200, 6}, {86400, 4},
};

PlotTicks ticksEvery(double min, double max, double step, int minorDivisions) {
  PlotTicks ticks;
  ticks.step = step;
  if (!(step > 0.0) || !(max >= min) || (max - min) / step > kMaxTicks) return ticks;
  // The small tolerance keeps a major that sits on a limit when the division lands just beside a
  // whole number.
  const double first = std::ceil(min / step - 1e-9);
  const double last = std::floor(max / step + 1e-9);
  const double minorStep = step / minorDivisions;
  // Starts one major early to get the minors before the first major. For 3..21 with step 10 and 5
  // divisions, k = 0 yields minors 4, 6 and 8, and the majors are 10 and 20.
  for (double k = first - 1; k <= last; ++k) {
    const double major = k * step;
    if (k >= first) ticks.major.push_back(major);
    for (int m = 1; m < minorDivisions; ++m) {
      const double minor = major + m * minorStep;
      if (minor >= min && minor <= max) ticks.minor.push_back(minor);
    }
  }
  return ticks;
}

}  // namespace

double niceStep(double raw) {
  if (!(raw > 0.0) || !std::isfinite(raw)) return 1.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  // For raw 0.03 the power is 0.01: 0.02 is too small, so 0.05 is returned.
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw * (1.0 - 1e-12)) return m * power;
  }
  return 10.0 * power;
}

PlotTicks valueTicks(double min, double max, double step) {
  if (!(step > 0.0) || !std::isfinite(step)) return {};
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
  // A step of 2 splits into four parts of 0.5; steps of 1 and 5 split into fifths. Rounding
  // absorbs the error in the computed mantissa.
  const int minorDivisions = std::lround(mantissa) == 2 ? 4 : 5;
  return ticksEvery(min, max, step, minorDivisions);
}

PlotTicks timeTicks(double minDays, double maxDays, double minStepDays) {
  const double minStepSeconds = minStepDays * 86400.0;
  for (const TimeStep& s : kTimeSteps) {
    if (s.seconds >= minStepSeconds * (1.0 - 1e-9)) {
      PlotTicks ticks =
          ticksEvery(minDays * 86400.0, maxDays * 86400.0, s.seconds, s.minorDivisions);
      for (double& v : ticks.major) v /= 86400.0;
      for (double& v : ticks.minor) v /= 86400.0;
      ticks.step = s.seconds / 86400.0;
      return ticks;
    }
  }
  // Longer than a day between labels: whole days.
  return valueTicks(minDays, maxDays, std::max(1.0, niceStep(minStepDays)));
}

int decimalsFor(double step) {
  if (!(step > 0.0) || step >= 1.0) return 0;
  // A step of 0.2 gives 1 decimal and 0.05 gives 2.
  return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 9);
}
