#pragma once

#include <opencv2/core.hpp>

#include "monitor/CellSource.h"

// The base picture of a cell before its overlays, shared by both grids.
namespace cellpainter {

// Images a grid keeps for its cells: made again by each layout (palette and
// visible at w x h), or reused between passes (work and fused).
struct CellImages {
  cv::Mat palette;
  cv::Mat visible;
  cv::Mat work;
  cv::Mat fused;
};

// The images of a new layout: palette and visible at `size`, the colour bar
// `barWidth` x height; all released when the size is empty.
void makeCellImages(CellImages& images, cv::Mat& bar, cv::Size size, int barWidth);

// Draws the camera's picture for its display mode into the palette image
// (mode 0) or the visible image (modes 1 and 2) and returns it, or null when
// nothing is drawn (another mode, no visible image, no thermal image): the
// cell then keeps its last picture. Mode 0 colours the values below
// `paletteEnd` (256: all); the fusion is drawn only for large cells (the
// layouts of 1, 4, 9 and 16 cells).
cv::Mat* renderCellImage(const CellSource& source, bool largeCells, int paletteEnd,
                         CellImages& images);

// The thermal image in the camera's palette: palette 0 as plain grey, the
// others over the whole band.
void colourThermal(const cv::Mat& thermal, int palette, cv::Mat& out);

}  // namespace cellpainter
