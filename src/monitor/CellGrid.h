#pragma once

#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "camera/CDlgLive.h"
#include "monitor/CellPictureBoard.h"
#include "monitor/GridLayout.h"

class CSSPNCtrl;
class QPainter;
class QWidget;
class ViewRecord;

// The cells of a camera grid window: 50 title panels, 50 "Rec" indicators,
// the camera of each cell and the last picture drawn into it. Both monitoring
// windows keep one; they differ in where the cells lie, how wide the colour
// bar is and which cell index of the units they write. UI thread only.
class CellGrid {
 public:
  // Makes the panels on `owner`, hidden, titles white on dark and indicators
  // "Rec" in `indicatorText` on dark.
  CellGrid(QWidget& owner, std::uint32_t indicatorText);

  // Lays the cells of a layout code out in `client` and shows them; the title
  // font follows the font size. Each picture gets an image of its own; the
  // returned size is the first picture's less `imageMargin` columns (the
  // cameras' image size), empty when the cells are too small to draw in.
  cv::Size layOut(int code, int fontSize, RectLTRB client, int imageMargin);
  // Captions and colours back to empty and dark, then up to `cells` cameras
  // from the filter and page start; `cellIndex` is the units' member this
  // window writes.
  void assign(ViewRecord& view, int groupFilter, int pageStart, int cells,
              int CDlgLive::*cellIndex);

  int cells() const { return static_cast<int>(rects_.size()); }
  int camera(int cell) const;  // -1 for an empty or unknown cell
  // The unit of `camera` when it is shown on this page: its cell in this
  // window (`cellOf`: the unit's main or second-window cell) lies below
  // `cellsPerPage` and holds it. Null otherwise.
  CDlgLive* shownUnit(const ViewRecord& view, int camera, int CDlgLive::*cellOf,
                      int cellsPerPage) const;
  CSSPNCtrl* title(int cell) const;
  CSSPNCtrl* indicator(int cell) const;
  RectLTRB pictureRect(int cell) const;
  const QImage& picture(int cell) const;
  // The cell whose picture strictly contains the point, or -1.
  int cellAt(QPoint at) const;
  // A double-click at `at`: the linked camera of the cell there and a free
  // set-up window slot, which it now holds; none without either.
  struct SetupClaim {
    int slot;
    int camera;
  };
  std::optional<SetupClaim> claimSetupWindow(ViewRecord& view, QPoint at) const;

  // Each unit's board hears what this window needs: `styleOf` for the
  // cameras on its page (`cellIndex` not -1), nothing for the others.
  using StyleOf = std::function<std::optional<CellStyle>(CDlgLive&)>;
  void requestPictures(ViewRecord& view, CellPictureBoard::Grid grid, int CDlgLive::*cellIndex,
                       const StyleOf& styleOf);
  // The newest picture of `unit` in `style`, after telling its board that
  // this is the style wanted; null while none is made.
  std::shared_ptr<const CellPicture> newestPicture(CDlgLive& unit, CellPictureBoard::Grid grid,
                                                   const std::optional<CellStyle>& style);
  // Shows `picture` in the cell unless the cell shows it already (or `again`
  // asks for a clean copy of it, to draw something new over): the picture (a
  // drawn one; one that drew nothing leaves the last), the title and
  // indicator colours, and the display mode set back to 0 when the picture
  // says DUAL is off. Returns whether it was taken.
  bool takePicture(int cell, const std::shared_ptr<const CellPicture>& picture, int& displayMode,
                   bool again = false);
  // The cell's picture to draw into on this thread (its own copy from now on).
  cv::Mat pictureForDrawing(int cell);
  QRect pictureArea(int cell) const;
  // The indicator and the title of a cell after the camera's recordings and
  // alarm level, each set only when its colour changes.
  void colourPanels(int cell, int alarmLevel, bool recording, bool stale);
  void clearPictures();
  // The cell of `camera`, when it stands on this page (as shownUnit), shows
  // an unlinked camera: no picture, title and indicator dark; the camera's
  // board forgets what it made for `grid`. Returns the cell, or -1.
  int clearCamera(const ViewRecord& view, int camera, int CDlgLive::*cellOf, int cellsPerPage,
                  CellPictureBoard::Grid grid);
  void paint(QPainter& painter) const;

 private:
  std::array<CSSPNCtrl*, gridlayout::kMaxCells> titles_{};
  std::array<CSSPNCtrl*, gridlayout::kMaxCells> indicators_{};
  std::array<int, gridlayout::kMaxCells> cellMap_{};
  std::array<QImage, gridlayout::kMaxCells> pictures_;
  // The picture each cell shows (null: none since the last clear).
  std::array<std::shared_ptr<const CellPicture>, gridlayout::kMaxCells> shown_;
  std::vector<gridlayout::CellRects> rects_;
};
