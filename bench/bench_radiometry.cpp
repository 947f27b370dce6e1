// Temperature map of one frame: the formula per pixel, the camera's table, and
// the floor of writing one float per pixel from the raw frame.
//
// Each benchmark reports ns_per_px (per pixel of the frame) and items/s.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "camera/Radiometry.h"
#include "camera/TemperatureTable.h"

namespace {

struct Scenario {
  int width;
  int height;
  bool compensated;
};

// 160x120 camera with the standard set, the same with compensation and a sensor
// off its reference (drift on every pixel), and a 384x288 camera.
constexpr Scenario kStandard160{160, 120, false};
constexpr Scenario kDrift160{160, 120, true};
constexpr Scenario kWide384{384, 288, false};

// A room-temperature scene (about 20 to 40 degrees) with a hot object and
// sensor noise; the 384x288 camera counts tenths of a degree.
std::vector<int32_t> sceneFrame(const Scenario& s) {
  const bool wide = s.width == 384 && s.height == 288;
  std::mt19937 rng(12345);
  std::normal_distribution<float> noise(0.0f, wide ? 3.0f : 12.0f);
  std::vector<int32_t> raw(std::size_t(s.width) * std::size_t(s.height));
  const float cold = wide ? 200.0f : 2950.0f;
  const float warm = wide ? 400.0f : 4200.0f;
  const float hot = wide ? 1500.0f : 9000.0f;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const float gradient = cold + (warm - cold) * float(x + y) / float(s.width + s.height);
      const float dx = float(x - s.width * 2 / 3), dy = float(y - s.height / 3);
      const float spot = std::exp(-(dx * dx + dy * dy) / float(s.width * s.height / 40));
      raw[std::size_t(y) * std::size_t(s.width) + std::size_t(x)] =
          int32_t(gradient + (hot - gradient) * spot + noise(rng));
    }
  }
  return raw;
}

RadiometricParams paramsFor(const Scenario& s) {
  RadiometricParams p;
  p.compensation = s.compensated ? 1 : 0;
  radiometry::selectCalibration(p, p.compensation);
  p.referenceTemperature = 30.0f;
  p.sensorTemperature = 32.4f;
  p.temperatureOffset = 0.3f;
  return p;
}

void reportPerPixel(benchmark::State& state, std::size_t pixels) {
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
  // Seconds per (pixel x 1e-9): nanoseconds per pixel.
  state.counters["ns_per_px"] =
      benchmark::Counter(double(pixels) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

void BM_Formula(benchmark::State& state, Scenario s) {
  const std::vector<int32_t> raw = sceneFrame(s);
  std::vector<float> map(raw.size());
  RadiometricParams p = paramsFor(s);
  const bool wide = s.width == 384 && s.height == 288;
  for (auto _ : state) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      map[i] = radiometry::convertRaw(p, raw[i], wide, radiometry::Use::TemperatureMap);
    }
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
  reportPerPixel(state, raw.size());
}

void BM_Table(benchmark::State& state, Scenario s, bool avx2) {
  TemperatureTable::allowAvx2(avx2);
  const std::vector<int32_t> raw = sceneFrame(s);
  std::vector<float> map(raw.size());
  RadiometricParams p = paramsFor(s);
  TemperatureTable table;
  for (auto _ : state) {
    ComputeTemperatureMapFast(p, table, raw.data(), map.data(), s.width, s.height);
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
  reportPerPixel(state, raw.size());
  state.counters["rebuilds"] = table.rebuildCount();
  TemperatureTable::allowAvx2(true);
}

// The least any map can cost: read each count, write one float.
void BM_Floor(benchmark::State& state, Scenario s) {
  const std::vector<int32_t> raw = sceneFrame(s);
  std::vector<float> map(raw.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < raw.size(); ++i) map[i] = static_cast<float>(raw[i]);
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
  reportPerPixel(state, raw.size());
}

#if defined(__SSE2__)
// The same floor four counts at a time, as an optimising compiler at its
// highest level would emit it.
void BM_FloorVector(benchmark::State& state, Scenario s) {
  const std::vector<int32_t> raw = sceneFrame(s);
  std::vector<float> map(raw.size());
  for (auto _ : state) {
    std::size_t i = 0;
    for (; i + 4 <= raw.size(); i += 4) {
      const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw.data() + i));
      _mm_storeu_ps(map.data() + i, _mm_cvtepi32_ps(r));
    }
    for (; i < raw.size(); ++i) map[i] = static_cast<float>(raw[i]);
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
  reportPerPixel(state, raw.size());
}
BENCHMARK_CAPTURE(BM_FloorVector, 160x120, kStandard160);
BENCHMARK_CAPTURE(BM_FloorVector, 384x288, kWide384);
#endif

// One rebuild, as after a change of emissivity or offset.
void BM_TableRebuild(benchmark::State& state) {
  RadiometricParams p = paramsFor(kDrift160);
  TemperatureTable table;
  float offset = 0.0f;
  for (auto _ : state) {
    offset = offset == 0.0f ? 0.1f : 0.0f;
    p.temperatureOffset = offset;
    benchmark::DoNotOptimize(table.prepare(p, false));
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Formula, 160x120_standard, kStandard160);
BENCHMARK_CAPTURE(BM_Formula, 160x120_drift, kDrift160);
BENCHMARK_CAPTURE(BM_Formula, 384x288, kWide384);
BENCHMARK_CAPTURE(BM_Table, 160x120_standard, kStandard160, true);
BENCHMARK_CAPTURE(BM_Table, 160x120_drift, kDrift160, true);
BENCHMARK_CAPTURE(BM_Table, 160x120_drift_no_avx2, kDrift160, false);
BENCHMARK_CAPTURE(BM_Table, 384x288, kWide384, true);
BENCHMARK_CAPTURE(BM_Floor, 160x120, kStandard160);
BENCHMARK_CAPTURE(BM_Floor, 384x288, kWide384);
BENCHMARK(BM_TableRebuild)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
