// Cost of a unit's per-frame statistics on a 384x288 frame: 20 ROIs tiling
// the map with 10 masks, against one plain pass over the same map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../tests/camera/CameraLinkFixtures.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/RoiStatistics.h"

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;

std::vector<float> sceneMap() {
  std::vector<float> map(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      map[y * kWidth + x] = 25.0f + 40.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f);
  return map;
}

// 5 x 4 tiles: every pixel in exactly one ROI.
void tileRois(RoiSetting* rois) {
  for (int k = 0; k < kRoiSlots; ++k) {
    const int col = k % 5, row = k / 5;
    rois[k].SX = col * kWidth / 5;
    rois[k].EX = (col + 1) * kWidth / 5;
    rois[k].SY = row * kHeight / 4;
    rois[k].EY = (row + 1) * kHeight / 4;
    rois[k].ENABLE = 1;
    rois[k].MODE = k % 3;
  }
}

void placeMasks(MaskRect (&masks)[kMaskSlots], int (&enables)[kMaskSlots]) {
  for (int m = 0; m < kMaskSlots; ++m) {
    const int x = 20 + m * 36, y = 30 + (m % 4) * 60;
    masks[m] = {x, y, x + 15, y + 11};
    enables[m] = 1;
  }
}

// The floor: each pixel read once into a double sum.
void BM_PlainPass(benchmark::State& state) {
  const std::vector<float> map = sceneMap();
  for (auto _ : state) {
    double sum = 0.0;
    for (float v : map) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainPass);

void BM_RoiStatistics(benchmark::State& state) {
  const std::vector<float> map = sceneMap();
  RoiSetting rois[kRoiSlots];
  tileRois(rois);
  MaskRect masks[kMaskSlots];
  int enables[kMaskSlots];
  placeMasks(masks, enables);
  cv::Mat mask(kHeight, kWidth, CV_8UC1);
  roistats::RoiResult results[kRoiSlots];
  for (auto _ : state) {
    roistats::BuildMaskImage(mask, masks, enables);
    for (int k = 0; k < kRoiSlots; ++k)
      roistats::ComputeRoi(map.data(), kWidth, kHeight, mask.data, rois[k], results[k]);
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoiStatistics);

void BM_TenthsFrame(benchmark::State& state) {
  const std::vector<float> map = sceneMap();
  std::vector<int16_t> tenths(map.size());
  for (auto _ : state) {
    roistats::EncodeTenths(map.data(), map.size(), tenths.data());
    benchmark::DoNotOptimize(tenths.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TenthsFrame);

// A whole worker pass of a linked unit (no camera): 8-bit image, temperature
// map, mask, ROIs, tenths and the decision.
void BM_UnitPass(benchmark::State& state) {
  CDlgLive unit(0);
  unit.m_nType = 384;
  unit.Relink();
  CameraLink& link = *unit.m_pLink;
  link.SetEmissivityTransmission(0.98f, 0.98f);
  linktest::feed(link, linktest::frameDatagrams(
                           kWidth, [](int x, int y) { return 3000 + ((x * 7 + y * 13) % 900); }));
  link.ProcessFrame();
  {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    RoiSetting rois[kRoiSlots];
    tileRois(rois);
    std::copy(std::begin(rois), std::end(rois), link.rois().begin());
    placeMasks(unit.m_Mask, unit.m_bMaskEnable);
  }
  for (auto _ : state) unit.LiveThreadProc();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnitPass);

}  // namespace

BENCHMARK_MAIN();
