/*
 * Draws the synthetic thermal picture in two layers. Changing a temperature or the region only
 * stores the value and marks the base dirty; the next render() converts the temperatures to raw
 * counts and fills background and region into base_. While nothing changes, a frame is just a copy
 * of base_ with the disc drawn on top, so the conversion is not repeated for each frame.
 */
#include "camsim/SimScene.h"

#include "camera/Radiometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

SimScene::SimScene(SimCameraType type) : type_(type), geometry_(geometryOf(type)) {
  const int w = geometry_.width;
  const int h = geometry_.height;
  region_ = QRect(w / 8, h / 8, w / 4, h / 4);
  base_.resize(static_cast<std::size_t>(w) * h * 2);
  frame_.resize(base_.size());
}

void SimScene::setBackground(float degrees) {
  background_ = degrees;
  dirty_ = true;
}

void SimScene::setRegion(const QRect& rect, float degrees) {
  region_ = rect.intersected(QRect(0, 0, geometry_.width, geometry_.height));
  regionDegrees_ = degrees;
  dirty_ = true;
}

// No rebuild is needed: base_ does not contain the spot, and render() reads this flag on each
// call.
void SimScene::setHotSpot(bool on) { hotSpotOn_ = on; }

void SimScene::setHotSpotTemperature(float degrees) {
  hotSpotDegrees_ = degrees;
  dirty_ = true;
}

int SimScene::hotSpotRadius() const { return std::max(2, geometry_.width / 20); }

QPoint SimScene::hotSpotCentre(std::uint64_t frameIndex) const {
  // Back and forth along the middle row, one pixel a frame.
  const int r = hotSpotRadius();
  // For 160 columns r is 8 and span is 144, so the path repeats every 288 frames: frame 0 has its
  // centre at x 8, frame 144 at 152 and frame 145 is back at 151.
  const int span = geometry_.width - 2 * r;
  const auto phase = static_cast<int>(frameIndex % static_cast<std::uint64_t>(2 * span));
  const int x = phase < span ? phase : 2 * span - phase;
  return QPoint(r + x, geometry_.height / 2);
}

std::uint16_t SimScene::rawFor(SimCameraType type, float degrees) {
  long raw;
  if (type == SimCameraType::T384x288) {
    raw = std::lround(static_cast<double>(degrees) * 10.0);
  } else {
    RadiometricParams p;
    radiometry::selectCalibration(p, 0);
    auto inverse = [&](int high) {
      return TemperatureToRaw(degrees, p.reflectedTerm, p.atmosphericTerm, p.R, p.B, p.F, p.O,
                              p.transmission, p.emissivity, high);
    };
    int guess = inverse(0);
    if (guess > radiometry::kLowRangeMaxRaw) guess = inverse(1);
    // The inverse truncates; the neighbour on either side may read back closer.
    raw = guess;
    float bestError = INFINITY;
    // Tries the guess and both neighbours in rising order. The strict comparison below keeps the
    // lower count on a tie, and counts that do not fit 16 bits are passed over.
    for (int v = guess - 1; v <= guess + 1; ++v) {
      if (v < 0 || v > 0xFFFF) continue;
      const float error =
          std::fabs(radiometry::convertRaw(p, v, false, radiometry::Use::TemperatureMap) - degrees);
      if (error < bestError) {
        bestError = error;
        raw = v;
      }
    }
  }
  return static_cast<std::uint16_t>(std::clamp<long>(raw, 0, 0xFFFF));
}

void SimScene::put(std::vector<unsigned char>& pixels, int x, int y, std::uint16_t raw) const {
  const std::size_t at = (static_cast<std::size_t>(y) * geometry_.width + x) * 2;
  pixels[at] = static_cast<unsigned char>(raw >> 8);
  pixels[at + 1] = static_cast<unsigned char>(raw & 0xFF);
}

void SimScene::rebuildBase() {
  const std::uint16_t back = rawFor(type_, background_);
  for (int y = 0; y < geometry_.height; ++y) {
    for (int x = 0; x < geometry_.width; ++x) put(base_, x, y, back);
  }
  const std::uint16_t held = rawFor(type_, regionDegrees_);
  // QRect's bottom and right are inclusive, hence <=. For an empty region they lie before top and
  // left, so nothing is drawn.
  for (int y = region_.top(); y <= region_.bottom(); ++y) {
    for (int x = region_.left(); x <= region_.right(); ++x) put(base_, x, y, held);
  }
  // Kept for render(), which is why a new spot temperature marks the base dirty although the spot
  // is not drawn there.
  hotSpotRaw_ = rawFor(type_, hotSpotDegrees_);
  dirty_ = false;
}

const unsigned char* SimScene::render(std::uint64_t frameIndex) {
  if (dirty_) rebuildBase();
  if (!hotSpotOn_) return base_.data();
  // Copying the whole base also wipes out the disc of the previous frame.
  std::memcpy(frame_.data(), base_.data(), base_.size());
  const int r = hotSpotRadius();
  const QPoint c = hotSpotCentre(frameIndex);
  // The limits matter at the right turning point: with 160 columns the centre reaches 152, and 152
  // + 8 is one past the last column.
  for (int y = std::max(0, c.y() - r); y <= std::min(geometry_.height - 1, c.y() + r); ++y) {
    for (int x = std::max(0, c.x() - r); x <= std::min(geometry_.width - 1, c.x() + r); ++x) {
      const int dx = x - c.x();
      const int dy = y - c.y();
      if (dx * dx + dy * dy > r * r || region_.contains(x, y)) continue;
      put(frame_, x, y, hotSpotRaw_);
    }
  }
  return frame_.data();
}
