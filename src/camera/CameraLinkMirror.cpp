// A mirror camera's link takes over its source's newest frame.
#include <algorithm>
#include <cstring>

#include "camera/CameraLink.h"

bool CameraLink::MirrorFrom(const CameraLink& source) {
  if (!initialized_ || !source.initialized_) return false;
  // Buffers are sized by geometry: a source of another size would overflow
  // them (or leave half a frame).
  if (source.width_ != width_ || source.height_ != height_) return false;

  results_ = source.results_;
  params_.compensation = source.params_.compensation;
  params_.highRange = source.params_.highRange;
  params_.reflectedTerm = source.params_.reflectedTerm;
  params_.atmosphericTerm = source.params_.atmosphericTerm;
  alignment_ = source.alignment_;
  std::copy(source.rawMap_.begin(), source.rawMap_.end(), rawMap_.begin());
  std::copy(source.image8_.begin(), source.image8_.end(), image8_.begin());
  if (source.visibleOutputBytes_ > 0 && visibleOutput_.empty())
    visibleOutput_.assign(source.visibleOutput_.size(), 0);
  const int jpegBytes =
      std::clamp(source.visibleOutputBytes_, 0, static_cast<int>(visibleOutput_.size()));
  // Cameras without a visible sensor have no buffers to copy between.
  if (jpegBytes > 0)
    std::memcpy(visibleOutput_.data(), source.visibleOutput_.data(),
                static_cast<size_t>(jpegBytes));
  visibleOutputBytes_ = jpegBytes;
  visibleImageNumber_ = source.visibleImageNumber_;
  visibleReady_ = source.visibleReady_.load();
  return true;
}
