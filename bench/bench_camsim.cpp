// Cost of the stand-in camera's frame production (scene render and datagram
// writing, no sockets), per camera type: what 200 simulated cameras spend
// besides the kernel's sends.
#include "camsim/SimScene.h"
#include "camsim/ThermalDatagramWriter.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ThermalFrame(benchmark::State& state) {
  const auto type = static_cast<SimCameraType>(state.range(0));
  SimScene scene(type);
  ThermalDatagramWriter writer(type);
  ThermalFrameHeader header;
  std::uint64_t frame = 0;
  for (auto _ : state) {
    const unsigned char* pixels = scene.render(frame++);
    for (int i = 0; i < writer.datagramsPerFrame(); ++i)
      benchmark::DoNotOptimize(writer.write(i, pixels, header));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel(std::to_string(typeNumber(type)));
}

BENCHMARK(BM_ThermalFrame)
    ->Arg(static_cast<int>(SimCameraType::T80x60))
    ->Arg(static_cast<int>(SimCameraType::T160x120))
    ->Arg(static_cast<int>(SimCameraType::T384x288));

}  // namespace

BENCHMARK_MAIN();
