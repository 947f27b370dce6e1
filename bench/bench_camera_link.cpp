// Cost of the receive path and of one frame-worker pass per camera size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "camera/CameraLink.h"

namespace {

using Datagram = std::vector<uint8_t>;

// One whole frame of a gently varying scene, as the camera sends it.
std::vector<Datagram> frameDatagrams(int width) {
  const auto pixel = [](int x, int y) { return 4000 + ((x * 7 + y * 13) % 900); };
  std::vector<Datagram> out;
  if (width == 384) {
    for (int k = 144; k >= 1; --k) {
      Datagram d(1552, 0);
      d[6] = static_cast<uint8_t>(k);
      d[7] = 144;
      for (int i = 0; i < 2; ++i)
        for (int x = 0; x < 384; ++x) {
          const int v = pixel(x, 288 - 2 * k + i);
          const size_t at = (i == 0 ? 12 : 784) + static_cast<size_t>(x) * 2;
          d[at] = static_cast<uint8_t>(v >> 8);
          d[at + 1] = static_cast<uint8_t>(v);
        }
      out.push_back(std::move(d));
    }
    return out;
  }
  const int slotCount = width == 80 ? 60 : 240;
  for (int s = 0; s < slotCount; s += 12) {
    Datagram d(12 * 164, 0);
    d[0] = static_cast<uint8_t>(width == 160 ? s / 60 : 0);
    d[1] = static_cast<uint8_t>(width == 160 ? s % 60 : s);
    d[2] = 0x76;  // 30 degrees
    d[3] = 0x6E;
    for (int k = 0; k < 12; ++k)
      for (int p = 0; p < 80; ++p) {
        const int slot = s + k;
        const int v = width == 160 ? pixel((slot % 2) * 80 + p, slot / 2) : pixel(p, slot);
        const size_t at = static_cast<size_t>(k) * 164 + 4 + static_cast<size_t>(p) * 2;
        d[at] = static_cast<uint8_t>(v >> 8);
        d[at + 1] = static_cast<uint8_t>(v);
      }
    out.push_back(std::move(d));
  }
  return out;
}

int heightOf(int width) { return width == 80 ? 60 : width == 160 ? 120 : 288; }

void BM_ProcessFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  CameraLink link;
  link.Initialize(width, heightOf(width));
  link.SetEmissivityTransmission(0.98f, 0.98f);
  for (const Datagram& d : frameDatagrams(width))
    link.AssembleThermalLines(d.data(), static_cast<int>(d.size()));
  for (auto _ : state) link.ProcessFrame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessFrame)->Arg(80)->Arg(160)->Arg(384);

void BM_AssembleFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  CameraLink link;
  link.Initialize(width, heightOf(width));
  const std::vector<Datagram> frame = frameDatagrams(width);
  for (auto _ : state)
    for (const Datagram& d : frame) link.AssembleThermalLines(d.data(), static_cast<int>(d.size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AssembleFrame)->Arg(80)->Arg(160)->Arg(384);

void BM_TemperatureMap(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  CameraLink link;
  link.Initialize(width, heightOf(width));
  link.SetEmissivityTransmission(0.98f, 0.98f);
  for (const Datagram& d : frameDatagrams(width))
    link.AssembleThermalLines(d.data(), static_cast<int>(d.size()));
  link.ProcessFrame();
  for (auto _ : state) link.ComputeTemperatureMap();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TemperatureMap)->Arg(80)->Arg(160)->Arg(384);

}  // namespace

BENCHMARK_MAIN();
