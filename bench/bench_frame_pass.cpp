// The whole pass a thermal frame takes through the link per pixel: the frame
// worker (raw map, extremes, 8-bit image) and the unit worker's temperature
// map through the camera's table, next to the formula per pixel and the floor
// of writing one float per pixel from the raw frame.
//
// Each benchmark reports ns_per_px (per pixel of the frame).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "../tests/camera/CameraLinkFixtures.h"
#include "camera/CameraLink.h"
#include "camera/Radiometry.h"

namespace {

int heightOf(int width) { return width == 160 ? 120 : 288; }
bool wideCamera(int width) { return width == 384; }

// A room-temperature scene (about 20 to 40 degrees, a hot object near 150)
// with a little sensor noise; the 384x288 camera counts tenths of a degree.
int sceneRaw(int width, int x, int y) {
  const int height = heightOf(width);
  const bool wide = wideCamera(width);
  const float cold = wide ? 200.0f : 2950.0f;
  const float warm = wide ? 400.0f : 4200.0f;
  const float hot = wide ? 1500.0f : 9000.0f;
  const float gradient = cold + (warm - cold) * float(x + y) / float(width + height);
  const float dx = float(x - width * 2 / 3), dy = float(y - height / 3);
  const float spot = std::exp(-(dx * dx + dy * dy) / float(width * height / 40));
  const int noise = int((unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) % 17u) - 8;
  return int(gradient + (hot - gradient) * spot) + noise;
}

std::unique_ptr<CameraLink> linkWithOneFrame(int width) {
  auto link = std::make_unique<CameraLink>();
  link->Initialize(width, heightOf(width));
  link->SetEmissivityTransmission(0.98f, 0.98f);
  linktest::feed(*link, linktest::frameDatagrams(
                            width, [width](int x, int y) { return sceneRaw(width, x, y); }));
  link->ProcessFrame();
  return link;
}

void reportPerPixel(benchmark::State& state, int width) {
  const double pixels = double(width) * double(heightOf(width));
  state.counters["ns_per_px"] = benchmark::Counter(
      pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// `pass` run over one frame of a link, again and again.
template <typename Pass>
void benchLinkPass(benchmark::State& state, Pass pass) {
  const int width = int(state.range(0));
  const auto link = linkWithOneFrame(width);
  for (auto _ : state) {
    pass(*link);
    benchmark::ClobberMemory();
  }
  reportPerPixel(state, width);
}

// Frame worker pass followed by the unit worker's map, as every frame gets.
void BM_FramePass(benchmark::State& state) {
  benchLinkPass(state, [](CameraLink& link) {
    link.ProcessFrame();
    link.ComputeTemperatureMap();
  });
}

// The two halves on their own.
void BM_ProcessFrame(benchmark::State& state) {
  benchLinkPass(state, [](CameraLink& link) { link.ProcessFrame(); });
}

void BM_TableMap(benchmark::State& state) {
  benchLinkPass(state, [](CameraLink& link) { link.ComputeTemperatureMap(); });
}

// The map with one conversion (a logarithm in the low range) per pixel.
void BM_FormulaMap(benchmark::State& state) {
  const int width = int(state.range(0));
  const auto link = linkWithOneFrame(width);
  const std::vector<int32_t> raw = link->copyRawMap();
  std::vector<float> map(raw.size());
  RadiometricParams p;
  {
    std::lock_guard<std::mutex> guard(link->lock());
    p = link->params();
  }
  const bool wide = wideCamera(width);
  for (auto _ : state) {
    for (size_t i = 0; i < raw.size(); ++i)
      map[i] = radiometry::convertRaw(p, raw[i], wide, radiometry::Use::TemperatureMap);
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
  reportPerPixel(state, width);
}

// The least a map from the raw frame can cost: read each big-endian count,
// write one float.
void BM_Floor(benchmark::State& state) {
  const int width = int(state.range(0));
  const size_t pixels = size_t(width) * size_t(heightOf(width));
  std::vector<uint8_t> frame(pixels * 2);
  for (size_t i = 0; i < pixels; ++i) {
    const int v = sceneRaw(width, int(i % size_t(width)), int(i / size_t(width)));
    frame[2 * i] = uint8_t(v >> 8);
    frame[2 * i + 1] = uint8_t(v & 0xFF);
  }
  std::vector<float> map(pixels);
  for (auto _ : state) {
    const uint8_t* px = frame.data();
    for (size_t i = 0; i < pixels; ++i, px += 2) map[i] = float((px[0] << 8) | px[1]);
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
  reportPerPixel(state, width);
}

}  // namespace

BENCHMARK(BM_FramePass)->Arg(160)->Arg(384);
BENCHMARK(BM_ProcessFrame)->Arg(160)->Arg(384);
BENCHMARK(BM_TableMap)->Arg(160)->Arg(384);
BENCHMARK(BM_FormulaMap)->Arg(160)->Arg(384);
BENCHMARK(BM_Floor)->Arg(160)->Arg(384);

BENCHMARK_MAIN();
