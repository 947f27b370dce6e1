// Cost of the receive path and of one frame-worker pass per camera size.
#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/camera/CameraLinkFixtures.h"
#include "camera/CameraLink.h"

namespace {

int heightOf(int width) { return width == 80 ? 60 : width == 160 ? 120 : 288; }

// A gently varying scene, so the extremes move about the frame.
int scene(int x, int y) { return 4000 + ((x * 7 + y * 13) % 900); }

std::unique_ptr<CameraLink> linkWithOneFrame(int width) {
  auto link = std::make_unique<CameraLink>();
  link->Initialize(width, heightOf(width));
  link->SetEmissivityTransmission(0.98f, 0.98f);
  linktest::feed(*link, linktest::frameDatagrams(width, scene));
  return link;
}

void BM_ProcessFrame(benchmark::State& state) {
  const auto link = linkWithOneFrame(static_cast<int>(state.range(0)));
  for (auto _ : state) link->ProcessFrame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessFrame)->Arg(80)->Arg(160)->Arg(384);

// Completion also wakes the link's worker, which runs alongside as it would.
void BM_AssembleFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const auto link = linkWithOneFrame(width);
  const auto frame = linktest::frameDatagrams(width, scene);
  for (auto _ : state) linktest::feed(*link, frame);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AssembleFrame)->Arg(80)->Arg(160)->Arg(384);

void BM_TemperatureMap(benchmark::State& state) {
  const auto link = linkWithOneFrame(static_cast<int>(state.range(0)));
  link->ProcessFrame();
  for (auto _ : state) link->ComputeTemperatureMap();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TemperatureMap)->Arg(80)->Arg(160)->Arg(384);

}  // namespace

BENCHMARK_MAIN();
