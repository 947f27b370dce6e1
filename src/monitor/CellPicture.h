#pragma once

#include <QImage>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>

#include "monitor/CellImage.h"
#include "monitor/CellPainter.h"
#include "monitor/CellSource.h"

class LabelCache;
class ViewRecord;

// What a grid needs of a cell's picture: its sizes and overlay settings and
// the camera's look. Two cells (of the two windows) with equal styles show
// the same picture.
struct CellStyle {
  cv::Size image;        // w x h, the camera's image
  int pictureWidth = 0;  // the whole picture: image, two dark columns, bar
  int barWidth = 0;      // the bar's width before it is cut to barColumns
  int barColumns = 0;
  int paletteEnd = 256;  // thermal values from here on stay white
  bool largeCells = true;
  int colorSetting = 0;  // COLOR
  int fontSize = 0;      // FONTSIZE
  bool nuvat = false;    // diagnostic counters
  bool lightDot = false;
  CellLook look;
  bool operator==(const CellStyle&) const = default;
};

// What sets the two windows' cells apart.
struct CellKind {
  int imageMargin;  // picture width - image width
  int barWidth;
  int barColumns;
  int paletteEnd;
  bool mainGrid;  // diagnostic counters (with NUVAT) and the light dot
};
// The style of a grid's cells for a layout whose images are `image` (none
// while the cells are too small for one), after the view's COLOR, FONTSIZE
// and NUVAT.
std::optional<CellStyle> gridCellStyle(const ViewRecord& view, cv::Size image, int layoutCode,
                                       const CellKind& kind, const CellLook& look);

// A finished cell picture, never changed once made, so that the worker that
// made it and the windows that show it share it without copies.
struct CellPicture {
  CellStyle style;
  uint64_t frame = 0;
  // False: the camera's mode drew nothing (no visible image, an unknown
  // mode); the cell keeps its last picture.
  bool drawn = false;
  // The frame is old: the picture is dimmed and its temperatures greyed.
  bool stale = false;
  // The mode needs DUAL, which is off: the grid sets its mode back to 0.
  bool dualReset = false;
  int alarmLevel = 0;
  bool recording = false;
  cv::Mat image;  // w x h, BGR, with its overlays: what a snapshot saves
  QImage cell;    // pictureWidth x h, RGB32: image, gap and bar as shown
};

// Scratch images one maker keeps between pictures (never shared).
struct CellPictureScratch {
  cellpainter::CellImages images;
  cellpainter::ColourBarImages bar;
};

// The whole drawing of a cell for `source` in `style`: base picture for the
// display mode, masks, ROIs, recording dots, light dot, colour bar with its
// labels, and the picture as the cell shows it. A stale picture is dimmed
// to half before its overlays, which show their temperatures in grey.
std::shared_ptr<const CellPicture> makeCellPicture(const CellSource& source, const CellStyle& style,
                                                   bool stale, CellPictureScratch& scratch,
                                                   LabelCache* labels);
