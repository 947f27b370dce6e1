#include "camera/SiemensLineData.h"

#include <algorithm>

#include "camera/SiemensAlarmFrame.h"

void SiemensLineData::ResetCycles() {
  for (Line& line : lines) {
    line.trigger = 0;
    line.intervalTick = 0;
    line.sampleCount = 0;
    line.averageResult = 0;
    line.maximumResult = 0;
  }
}

void SiemensLineData::Trigger(int line) {
  if (line >= 0 && line < kLines) lines[static_cast<size_t>(line)].trigger = 1;
}

namespace {

// The mean in tenths, truncated; SiemensTenths holds it inside 16 bits.
int16_t meanTenths(const std::array<float, SiemensLineData::kSamples>& samples, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += samples[static_cast<size_t>(i)];
  return SiemensTenths(sum / static_cast<float>(n));
}

}  // namespace

void SiemensLineData::Tick(const Settings& settings, const SampleSource& sample,
                           const CycleEnded& ended) {
  // The settings window takes any count: beyond the arrays it would write
  // past them, at 0 it would divide by zero.
  const int count = std::clamp(settings.count, 1, kSamples);
  for (int k = 0; k < kLines; ++k) {
    Line& line = lines[static_cast<size_t>(k)];
    if (line.trigger <= 0) continue;
    if (line.trigger <= settings.delaySeconds) {
      ++line.trigger;
      line.sampleCount = 0;
      line.intervalTick = 0;
      continue;
    }
    if (++line.intervalTick <= settings.intervalSeconds) continue;
    // Below `count` here, since a cycle ends when it reaches it.
    const auto slot = static_cast<size_t>(line.sampleCount);
    if (const std::optional<Sample> s = sample ? sample(k) : std::nullopt) {
      line.averageSamples[slot] = s->average;
      line.maximumSamples[slot] = s->maximum;
    }
    ++line.sampleCount;
    line.intervalTick = 0;
    if (line.sampleCount < count) continue;
    line.averageResult = meanTenths(line.averageSamples, count);
    line.maximumResult = meanTenths(line.maximumSamples, count);
    if (ended) ended(k);
    line.trigger = 0;
    line.sampleCount = 0;
    line.intervalTick = 0;
  }
}
