#include "widgets/PlotChannel.h"

#include <utility>

void PlotChannel::insert(PlotPoint p) {
  if (size_ == ring_.size()) {
    if (ring_.size() < kMaxPoints) {
      grow();
    } else {
      head_ = (head_ + 1) & (ring_.size() - 1);
      --size_;
    }
  }
  slot(size_) = p;
  ++size_;
  // Almost every point is the newest: this loop then does nothing.
  for (std::size_t i = size_ - 1; i > 0 && slot(i - 1).x > p.x; --i)
    std::swap(slot(i - 1), slot(i));
}

void PlotChannel::dropBefore(double cutoff) {
  while (size_ >= 2 && at(1).x <= cutoff) {
    head_ = (head_ + 1) & (ring_.size() - 1);
    --size_;
  }
  // A lone point left of the cutoff has no line into the plot.
  if (size_ == 1 && at(0).x < cutoff) clear();
}

void PlotChannel::clear() {
  // The storage goes too: a cleared plot may stay idle for a long time.
  std::vector<PlotPoint>().swap(ring_);
  head_ = 0;
  size_ = 0;
}

void PlotChannel::grow() {
  std::vector<PlotPoint> bigger(ring_.empty() ? 16 : ring_.size() * 2);
  for (std::size_t i = 0; i < size_; ++i) bigger[i] = at(i);
  ring_.swap(bigger);
  head_ = 0;
}
