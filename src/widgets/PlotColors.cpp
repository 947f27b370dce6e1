#include "widgets/PlotColors.h"

#include <array>
#include <limits>
#include <vector>

namespace {

constexpr int kColourCount = 200;

struct Rgb {
  int r, g, b;
};

int distance2(const Rgb& a, const Rgb& b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// Farthest-first picks from a grid of colours that are light and far from the
// dark-grey background: each next colour is the one farthest from all taken,
// so the first few channels differ most and no two of the 200 come close.
std::array<QColor, kColourCount> makePalette() {
  const Rgb background{0x40, 0x40, 0x40};
  std::vector<Rgb> candidates;
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 17) {
        const Rgb c{r, g, b};
        const int luma = (299 * r + 587 * g + 114 * b) / 1000;
        if (distance2(c, background) >= 100 * 100 && luma >= 110) candidates.push_back(c);
      }

  std::array<QColor, kColourCount> palette;
  Rgb taken{255, 0, 0};
  std::vector<int> nearest(candidates.size(), std::numeric_limits<int>::max());
  for (int k = 0; k < kColourCount; ++k) {
    palette[static_cast<std::size_t>(k)] = QColor(taken.r, taken.g, taken.b);
    std::size_t farthest = 0;
    for (std::size_t j = 0; j < candidates.size(); ++j) {
      nearest[j] = std::min(nearest[j], distance2(candidates[j], taken));
      if (nearest[j] > nearest[farthest]) farthest = j;
    }
    taken = candidates[farthest];
  }
  return palette;
}

}  // namespace

QColor plotChannelColor(int index) {
  static const std::array<QColor, kColourCount> palette = makePalette();
  const int i = index < 0 ? 0 : index % kColourCount;
  return palette[static_cast<std::size_t>(i)];
}
