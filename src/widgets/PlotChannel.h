#pragma once

#include <QColor>
#include <QString>
#include <cstddef>
#include <vector>

struct PlotPoint {
  double x;  // OLE date, days
  double y;  // degrees Celsius
};

// One line of a trend plot: its look and the points that can still be shown.
// Points are kept in time order, in a ring that grows to at most kMaxPoints;
// the plot drops what has scrolled out of its span.
class PlotChannel {
 public:
  // A 30 s span filled every 33 ms needs about 900; this leaves room and still
  // caps 200 channels at a few MiB whatever a caller sends.
  static constexpr std::size_t kMaxPoints = 4096;

  explicit PlotChannel(QColor color) : color_(color) {}

  QString title;
  int lineWidth = 1;
  QColor color() const { return color_; }

  // The oldest point goes when the ring is full. A point older than the last
  // one goes in after the last point not newer than it, so the line never
  // runs back in time.
  void insert(PlotPoint p);
  // Drops the front while the next point is at or before cutoff, so one point
  // may stay left of the cutoff: the line still enters at the plot's left edge.
  // A lone point before the cutoff goes as well.
  void dropBefore(double cutoff);
  void clear();

  std::size_t size() const { return size_; }
  const PlotPoint& at(std::size_t i) const { return ring_[(head_ + i) & (ring_.size() - 1)]; }
  std::size_t storedBytes() const { return ring_.capacity() * sizeof(PlotPoint); }

 private:
  void grow();
  PlotPoint& slot(std::size_t i) { return ring_[(head_ + i) & (ring_.size() - 1)]; }

  QColor color_;
  std::vector<PlotPoint> ring_;  // size is 0 or a power of two
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};
