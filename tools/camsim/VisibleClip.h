#pragma once

#include <vector>

// A short loop of small JPEG pictures (a moving disc on a gradient), encoded
// once and shared by every dual camera so that streaming encodes nothing.
class VisibleClip {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr int kFrames = 30;

  // Built on first use; call from one thread at a time.
  static const VisibleClip& shared();

  int frameCount() const { return static_cast<int>(frames_.size()); }
  const std::vector<unsigned char>& frame(int index) const { return frames_[index % kFrames]; }

 private:
  VisibleClip();
  std::vector<std::vector<unsigned char>> frames_;
};
