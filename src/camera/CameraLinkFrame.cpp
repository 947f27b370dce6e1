// The frame worker's pass: raw map, extremes, automatic-gain image.
#include <algorithm>

#include "camera/CameraLink.h"
#include "platform/UiHandoff.h"

namespace {

constexpr int kKeepAliveEveryFrames = 17;
constexpr int kCounterWrap = 60000;
constexpr int kMinimumHalfSpan = 100;

}  // namespace

void CameraLink::ProcessFrame() {
  std::lock_guard<std::mutex> pass(passMutex_);
  if (!initialized_) return;

  bool keepAlive = false;
  int sinceKeepAlive = counters_.framesSinceKeepAlive.load() + 1;
  if (sinceKeepAlive > kKeepAliveEveryFrames - 1) {
    sinceKeepAlive = 0;
    keepAlive = true;
    const int count = counters_.keepAliveCount.load() + 1;
    counters_.keepAliveCount = count > kCounterWrap ? 0 : count;
  }
  counters_.framesSinceKeepAlive = sinceKeepAlive;

  int holdCounter;
  bool manual;
  int manualLow, manualHigh;
  {
    std::lock_guard<std::mutex> guard(*lock_);
    // The queued frame becomes the worker's own, no copy needed. Without one
    // (a pass called directly) the last frame is processed again.
    if (!queued_.empty()) {
      spare_.push_back(std::move(work_));
      work_ = std::move(queued_.front().pixels);
      workHoldCounter_ = queued_.front().holdCounter;
      queued_.pop_front();
    }
    holdCounter = workHoldCounter_;
    manual = manual_;
    manualLow = manualLowRaw_;
    manualHigh = manualHighRaw_;
  }

  FrameResults& r = workResults_;
  const int w = width_;
  const int h = height_;
  // Values first, positions after: the first loop has no branch and
  // vectorises; finding the first pixel of each extreme is a short scan.
  // The result is the same as tracking positions pixel by pixel (the first
  // pixel in scan order wins, and a position only moves when a pixel beats
  // the start value).
  int maxRaw = 0;
  int minRaw = 80000;
  int64_t sum = 0;
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  {
    const uint8_t* px = work_.data();
    int32_t* map = workRawMap_.data();
    int mx = 0;
    int mn = 80000;
    for (size_t i = 0; i < pixels; ++i) {
      const int v = (px[2 * i] << 8) | px[2 * i + 1];
      map[i] = v;
      mx = std::max(mx, v);
      mn = std::min(mn, v);
      sum += v;
    }
    const int32_t* begin = workRawMap_.data();
    const int32_t* end = begin + pixels;
    if (mx > maxRaw) {
      const size_t at = static_cast<size_t>(std::find(begin, end, mx) - begin);
      r.maxX = static_cast<int>(at % static_cast<size_t>(w));
      r.maxY = static_cast<int>(at / static_cast<size_t>(w));
      maxRaw = mx;
    }
    if (mn < minRaw) {
      const size_t at = static_cast<size_t>(std::find(begin, end, mn) - begin);
      r.minX = static_cast<int>(at % static_cast<size_t>(w));
      r.minY = static_cast<int>(at / static_cast<size_t>(w));
      minRaw = mn;
    }
  }
  const int64_t mean = sum / (static_cast<int64_t>(w) * h);
  if (static_cast<float>(maxRaw) < static_cast<float>(mean + kMinimumHalfSpan))
    maxRaw = static_cast<int>(mean + kMinimumHalfSpan);
  if (static_cast<float>(minRaw) > static_cast<float>(mean - kMinimumHalfSpan))
    minRaw = static_cast<int>(mean - kMinimumHalfSpan);
  r.maxRaw = maxRaw;
  r.minRaw = minRaw;
  r.meanRaw = mean;

  const int hi = manual ? manualHigh : maxRaw;
  const int lo = manual ? manualLow : minRaw;
  if (hi == lo) {
    // Equal manual limits: everything is at or above the top.
    std::fill(workImage8_.begin(), workImage8_.end(), 255);
  } else {
    // One division per frame; the pixels only multiply and add.
    // The span in 64 bits: manual limits from the settings may lie anywhere
    // in the int range.
    const float scale = 256.0f / static_cast<float>(static_cast<int64_t>(hi) - lo);
    const float offset = -scale * static_cast<float>(lo);
    const int32_t* map = workRawMap_.data();
    uint8_t* out = workImage8_.data();
    for (size_t i = 0; i < pixels; ++i) {
      // Limited to 255, then to 0, then truncated.
      const float f = static_cast<float>(map[i]) * scale + offset;
      out[i] = static_cast<uint8_t>(static_cast<int>(std::max(std::min(f, 255.0f), 0.0f)));
    }
  }

  {
    std::lock_guard<std::mutex> guard(*lock_);
    rawMap_.swap(workRawMap_);
    image8_.swap(workImage8_);
    const float maxT = results_.maxTemperature;
    const float minT = results_.minTemperature;
    results_ = r;
    results_.maxTemperature = maxT;
    results_.minTemperature = minT;
    if (r.maxX >= 0 && r.minX >= 0 && holdCounter == 0) {
      const bool wide = geometry_ == Geometry::Wide384;
      const size_t minAt = static_cast<size_t>(r.minY) * static_cast<size_t>(w) + r.minX;
      const size_t maxAt = static_cast<size_t>(r.maxY) * static_cast<size_t>(w) + r.maxX;
      results_.minTemperature = radiometry::convertRaw(params_, rawMap_[minAt], wide,
                                                       radiometry::Use::FrameExtremes);
      results_.maxTemperature = radiometry::convertRaw(params_, rawMap_[maxAt], wide,
                                                       radiometry::Use::FrameExtremes);
    }
  }
  counters_.framesProcessed++;

  // The worker never sends: the pair goes out on the UI thread, and is
  // dropped there if the link is gone by then.
  if (keepAlive) {
    postToUi(&uiContext_, [this] {
      SendCommand(kAlive);
      SendCommand(kAlive);
    });
  }
}
