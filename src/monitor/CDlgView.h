#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "monitor/CDlgChart.h"
#include "monitor/CellGrid.h"
#include "monitor/CellPicture.h"
#include "monitor/GridLayout.h"
#include "monitor/LabelCache.h"

class CDlgLive;
class CSSPNCtrl;
class ViewRecord;

// The camera grid of the main window: one page of cameras as 1, 4, 6, 9, 16,
// 25, 36 or 49 cells, each a picture, a title panel coloured by the camera's
// alarm level and a small "Rec" indicator. The page is a window onto the
// cameras in index order, optionally filtered by group.
//
// The cells' pictures are made by the camera units' workers (CellPictureBoard)
// in the style this grid asks for; DrawCamera only takes a camera's newest
// picture, and asks for a repaint of that cell when it is new, so painting
// the grid is a plain copy of finished images.
//
// Ownership: made by the main view, which sets the hooks below; it reads the
// settings and units through the ViewRecord, which must outlive it. Writes
// each unit's main-grid cell index. User-interface thread only.
class CDlgView : public QWidget {
  Q_OBJECT

 public:
  using FileOpener = std::function<void(const QString& path)>;
  using TextSource = std::function<QString()>;
  // The Siemens result of an input line in tenths of a degree; none while the
  // line has none.
  using SiemensLineSource = std::function<std::optional<int>(int line)>;

  // Places itself at (605, 235) in its parent, sized from the view's work area
  // (the client rectangle is taken here, once), makes the 50 cells hidden and
  // applies the dark theme. No layout until SetLayout.
  explicit CDlgView(ViewRecord& view, QWidget* parent = nullptr);
  ~CDlgView() override;

  // Lays the grid out for a layout code (an unknown code is taken as 1), stores
  // the code as ETC/VIEW in the main settings file and fills the cells.
  void SetLayout(int code);
  // The bottom edge of the form that holds the grid, in its coordinates. The
  // work-area height allows 80 pixels for the window's bars; where they take
  // more, the grid ends 5 pixels above the form's bottom instead of past it,
  // and its cells are laid out again.
  void FitIntoForm(int formBottom);
  // Fills the cells from the group filter and the page start.
  void AssignCells();
  void PageBack(int step);
  // True when the page reached SHIFT_END (the page start is then held there).
  bool PageForward(int step);
  // The group tabs: filter 0 (all) or 1 to 20, back to the first page.
  void SetGroupFilter(int group);

  // The unit tick's entry for camera `camera` when it stands on this page:
  // tells its unit the style of its cell and shows the newest picture made
  // in it (with the Siemens value on cameras 1 to 5), takes an Instant
  // snapshot when one is asked for, and colours the title and indicator.
  void DrawCamera(int camera);

  // Camera `camera` was unlinked: its cell, when on this page, shows no
  // picture and a dark title and "Rec" at once.
  void ShowUnlinked(int camera);

  // Mouse handlers in client coordinates (also what the mouse events call).
  void OnLButtonDblClk(QPoint at);
  void OnLButtonDown(QPoint at);

  // Hooks of the main view. The opener shows a written snapshot (the desktop's
  // default viewer unless replaced); the date source gives the day folder
  // (yyyymmdd, today's local date unless replaced); the Siemens source gives
  // the line results drawn on cameras 1 to 5 (none: nothing drawn).
  void setFileOpener(FileOpener opener) { opener_ = std::move(opener); }
  void setDateFolderSource(TextSource source) { dateFolder_ = std::move(source); }
  void setSiemensLineSource(SiemensLineSource source) { siemens_ = std::move(source); }
  // The live trend whose line a click on a camera widens.
  void setTrendWindow(CDlgChart* chart) { trend_ = chart; }

  int layoutCode() const { return layoutCode_; }
  int cellsPerPage() const { return gridlayout::cellsPerPage(layoutCode_); }
  int pageStart() const { return pageStart_; }
  int groupFilter() const { return groupFilter_; }
  int cellCamera(int cell) const { return cells_.camera(cell); }  // -1 for none
  CSSPNCtrl* titlePanel(int cell) const { return cells_.title(cell); }
  CSSPNCtrl* indicatorPanel(int cell) const { return cells_.indicator(cell); }
  // An empty rectangle for cells off the layout.
  RectLTRB pictureRect(int cell) const { return cells_.pictureRect(cell); }
  // The picture of a cell as last drawn (image at (0, 0), colour bar at w + 2).
  const QImage& cellPicture(int cell) const { return cells_.picture(cell); }
  int imageWidth() const { return imageSize_.width; }  // w; 0 while cells are too small
  int imageHeight() const { return imageSize_.height; }
  // What this grid asks the unit's worker to draw for its cell; none while
  // the cells are too small for a picture.
  std::optional<CellStyle> cellStyle(const CDlgLive& unit) const;
  // Hit test: the cell whose picture strictly contains the point, or -1.
  int cellAt(QPoint at) const { return cells_.cellAt(at); }

 signals:
  // A double-click took set-up window `slot` (its in-use flag is now 1) for
  // `camera`; opener 0 is the main grid.
  void setupWindowRequested(int slot, int camera, int opener);
  // A click on a cell showing `camera`.
  void cameraClicked(int camera);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void takeInstantSnapshot(const cv::Mat& image, int camera);
  void layOutCells();
  QString dateFolder() const;

  ViewRecord& view_;
  RectLTRB client_;
  CellGrid cells_;
  int groupFilter_ = 0;
  int layoutCode_ = 1;
  int pageStart_ = 0;
  bool laidOut_ = false;

  cv::Size imageSize_;  // w x h of the layout
  LabelCache labels_;   // the Siemens values

  FileOpener opener_;
  TextSource dateFolder_;
  SiemensLineSource siemens_;
  // The line value drawn over each cell's picture, so that a new value is
  // drawn at once, not only with the next picture.
  std::array<std::optional<int>, gridlayout::kMaxCells> siemensShown_{};
  QPointer<CDlgChart> trend_;
};
