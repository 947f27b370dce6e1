#pragma once

#include <cstdint>

// One mask slot (10 per camera, held in the processing unit). All four edges
// are inclusive: left == right and top == bottom masks exactly one pixel.
struct MaskRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

constexpr int kMaskSlots = 10;
