/*
 * Times ColorizeImage against two plain 256-entry lookups, one through cv::LUT and one as a
 * hand-written loop. All three read the same seeded image and report through perPixel, so their
 * figures compare directly. Source, tables and destination are set up before the timed loop,
 * leaving only the pass over the pixels in the measurement.
 */
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "camera/Palette.h"

// Colouring a 384x288 automatic-gain image, next to the cheapest pass over the
// same bytes (8-bit to 8-bit lookup), which is the floor colouring can reach.

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;

// The fixed seed gives every benchmark identical bytes; the upper bound 256 is exclusive, so
// values span 0 to 255.
cv::Mat gainImage() {
  cv::Mat m(kHeight, kWidth, CV_8UC1);
  cv::RNG rng(12345);
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

void perPixel(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  // Pixels over elapsed time, inverted, is seconds per pixel: 110592 pixels in 110.592 us give
  // 1e-9, one nanosecond.
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Colorize(benchmark::State& state) {
  const cv::Mat src = gainImage();
  cv::Mat dst(kHeight, kWidth, CV_8UC3);
  const int palette = static_cast<int>(state.range(0));
  const int lo = static_cast<int>(state.range(1));
  const int hi = static_cast<int>(state.range(2));
  for (auto _ : state) {
    // Steps are bytes per row, here 384 for the source and 1152 for the three-channel destination.
    ColorizeImage(src.data, dst.data, kWidth, kHeight, static_cast<int>(src.step),
                  static_cast<int>(dst.step), palette, lo, hi);
    benchmark::DoNotOptimize(dst.data);
    // Makes the compiler treat the pixel writes as observed, so it cannot drop them.
    benchmark::ClobberMemory();
  }
  perPixel(state);
}
BENCHMARK(BM_Colorize)
    ->ArgNames({"palette", "lo", "hi"})
    ->Args({2, 0, 256})
    ->Args({7, 0, 256})
    ->Args({7, 60, 200});

void BM_LutOpenCv(benchmark::State& state) {
  const cv::Mat src = gainImage();
  cv::Mat lut(1, 256, CV_8UC1);
  for (int v = 0; v < 256; ++v) lut.at<std::uint8_t>(v) = static_cast<std::uint8_t>(255 - v);
  cv::Mat dst(kHeight, kWidth, CV_8UC1);
  for (auto _ : state) {
    cv::LUT(src, lut, dst);
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
  perPixel(state);
}
BENCHMARK(BM_LutOpenCv);

void BM_LutLoop(benchmark::State& state) {
  const cv::Mat src = gainImage();
  std::uint8_t lut[256];
  for (int v = 0; v < 256; ++v) lut[v] = static_cast<std::uint8_t>(255 - v);
  cv::Mat dst(kHeight, kWidth, CV_8UC1);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      const std::uint8_t* s = src.ptr<std::uint8_t>(y);
      std::uint8_t* d = dst.ptr<std::uint8_t>(y);
      for (int x = 0; x < kWidth; ++x) d[x] = lut[s[x]];
    }
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
  perPixel(state);
}
BENCHMARK(BM_LutLoop);

}  // namespace

BENCHMARK_MAIN();
