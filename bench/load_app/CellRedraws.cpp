/*
 * Watches a window's paint events through an event filter and counts, per cell, how often the
 * painted picture was a new one. At each paint the Grid callbacks are asked for the covered cells'
 * picture keys; a changed key counts as a new picture, an unchanged one as a repeat. The rate
 * methods divide these counts by the seconds the caller passes, which must be the time since
 * reset().
 */
#include "CellRedraws.h"

#include <QEvent>
#include <QPaintEvent>
#include <QWidget>
#include <algorithm>
#include <limits>

CellRedraws::CellRedraws(QWidget* window, Grid grid) : window_(window), grid_(std::move(grid)) {
  window_->installEventFilter(this);
  reset();
}

void CellRedraws::reset() {
  // Room for 64 cells; the loops stop at this or the page's cell count, whichever is smaller.
  newPictures_.assign(64, 0);
  // Stands for "no key yet", so a cell's first paint counts as new.
  lastKey_.assign(64, std::numeric_limits<qint64>::min());
  paints_ = same_ = 0;
}

bool CellRedraws::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || event->type() != QEvent::Paint) return false;
  ++paints_;
  const QRegion& region = static_cast<QPaintEvent*>(event)->region();
  const int cells = std::min<int>(grid_.cells(), static_cast<int>(newPictures_.size()));
  for (int cell = 0; cell < cells; ++cell) {
    if (grid_.camera(cell) < 0 || !region.intersects(grid_.pictureRect(cell))) continue;
    const qint64 key = grid_.pictureKey(cell);
    if (key == lastKey_[static_cast<size_t>(cell)]) {
      ++same_;
      continue;
    }
    lastKey_[static_cast<size_t>(cell)] = key;
    ++newPictures_[static_cast<size_t>(cell)];
  }
  // False lets the window still receive its paint.
  return false;
}

int CellRedraws::cellsShown() const {
  int shown = 0;
  const int cells = std::min<int>(grid_.cells(), static_cast<int>(newPictures_.size()));
  for (int cell = 0; cell < cells; ++cell) shown += grid_.camera(cell) >= 0;
  return shown;
}

double CellRedraws::slowestCellPerSecond(double seconds) const {
  double slowest = -1;
  const int cells = std::min<int>(grid_.cells(), static_cast<int>(newPictures_.size()));
  for (int cell = 0; cell < cells; ++cell) {
    if (grid_.camera(cell) < 0) continue;
    const double rate = newPictures_[static_cast<size_t>(cell)] / seconds;
    // -1 means no shown cell so far, so the first rate is taken as it is.
    slowest = slowest < 0 ? rate : std::min(slowest, rate);
  }
  return std::max(slowest, 0.0);
}

double CellRedraws::meanCellPerSecond(double seconds) const {
  uint64_t total = 0;
  int shown = 0;
  const int cells = std::min<int>(grid_.cells(), static_cast<int>(newPictures_.size()));
  for (int cell = 0; cell < cells; ++cell) {
    if (grid_.camera(cell) < 0) continue;
    total += newPictures_[static_cast<size_t>(cell)];
    ++shown;
  }
  return shown ? total / seconds / shown : 0.0;
}
