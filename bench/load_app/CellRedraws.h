#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <vector>

class QRect;
class QWidget;

// Counts, for each cell of a grid window, how often a new picture of its
// camera reached the screen: a paint of the window that covers the cell's
// picture while the cell holds a picture it did not hold at its last paint.
// Paints that show the same picture again are counted apart.
class CellRedraws : public QObject {
 public:
  struct Grid {
    std::function<int()> cells;                // cells on the page
    std::function<int(int)> camera;            // -1 for an empty cell
    std::function<QRect(int)> pictureRect;     // in the window's coordinates
    std::function<qint64(int)> pictureKey;     // changes with every new picture
  };

  CellRedraws(QWidget* window, Grid grid);
  void reset();

  int cellsShown() const;  // cells that hold a camera
  // New pictures painted per shown cell per second since the reset: the
  // smallest cell's figure and the mean.
  double slowestCellPerSecond(double seconds) const;
  double meanCellPerSecond(double seconds) const;
  uint64_t paints() const { return paints_; }
  uint64_t repaintsOfSamePicture() const { return same_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  Grid grid_;
  std::vector<uint64_t> newPictures_;
  std::vector<qint64> lastKey_;
  uint64_t paints_ = 0;
  uint64_t same_ = 0;
};
