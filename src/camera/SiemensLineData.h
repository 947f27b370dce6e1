#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The measuring cycles of the 8 input lines (line k belongs to camera index
// k; the input-line device triggers lines 0 to 4 only). A trigger starts a
// delay, then samples are taken `interval` + 1 seconds apart, and after
// `count` samples their means become the line's results. UI thread only.
struct SiemensLineData {
  static constexpr int kLines = 8;
  static constexpr int kSamples = 30;

  struct Line {
    int32_t trigger = 0;       // 0 idle; 1 to delay + 1 while the delay runs
    int32_t intervalTick = 0;  // seconds since the last sample
    int32_t sampleCount = 0;
    std::array<float, kSamples> averageSamples{};  // ROI 1 average, degrees
    std::array<float, kSamples> maximumSamples{};  // frame maximum, degrees
    int16_t averageResult = 0;                     // tenths of a degree
    int16_t maximumResult = 0;
  };

  struct Settings {
    int delaySeconds = 30;     // SIMENS_DELAY
    int intervalSeconds = 10;  // SIMENS_INTERVAL
    int count = 5;             // SIMENS_COUNT; held to 1..kSamples
  };

  // ROI 1's average and the link's frame maximum of a camera; none when the
  // camera has no link, and the line's sample slots keep their old values.
  struct Sample {
    float average = 0.0f;
    float maximum = 0.0f;
  };
  using SampleSource = std::function<std::optional<Sample>(int line)>;
  using CycleEnded = std::function<void(int line)>;

  // Linking: results, ticks, triggers and counts to zero; samples stay.
  void ResetCycles();
  // A trigger from the input-line device; a running cycle starts again.
  void Trigger(int line);
  // One second of every line, in line order. `ended` runs as soon as a line
  // has its results, before the next line is stepped.
  void Tick(const Settings& settings, const SampleSource& sample, const CycleEnded& ended);

  std::array<Line, kLines> lines{};
};
