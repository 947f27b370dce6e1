#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "monitor/CellGrid.h"
#include "monitor/CellPicture.h"
#include "monitor/GridLayout.h"
#include "monitor/ToolCommand.h"

class CDlgLive;
class CiPlotX;
class CSSPNCtrl;
class QComboBox;
class QPushButton;
class ViewRecord;

// The second monitoring window: a top-level twin of the camera grid with its
// own layout, page and group filter, below a band of 110 pixels holding the
// group selector, the layout and paging buttons, the commands it shares with
// the toolbar and a trend plot of all 200 cameras.
//
// Its cells are drawn with the unit's second display mode (OPTION_A2); it
// writes each unit's second-window cell index. Nothing of it is stored but
// SUBOPEN, which the close box sets to 0.
//
// Ownership: made hidden by the main view, which wires the signals below; it
// reads the settings and units through the ViewRecord, which must outlive
// it. User-interface thread only.
class CDlgSubView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBandHeight = 110;

  explicit CDlgSubView(ViewRecord& view, QWidget* parent = nullptr);
  ~CDlgSubView() override;

  // As the main grid's, except that the code is not stored and the trend
  // plot is placed first, along the band's right part.
  void SetLayout(int code);
  void AssignCells();
  void PageBack(int step);
  // Bounded by the camera count, not SHIFT_END.
  void PageForward(int step);
  // Selector entry `index` (0 all, else group index) as the filter, first page.
  void OnCbnSelchangeGroup(int index);

  // The unit tick's entry: shows the newest picture of camera `camera` when
  // it stands on this page. The caller draws only while the window is
  // visible; a hidden window asks the units for no pictures.
  void DrawCamera(int camera);
  // Camera `camera` was unlinked: its cell, when on this page, shows no
  // picture and a dark title and "Rec" at once.
  void ShowUnlinked(int camera);

  void OnLButtonDblClk(QPoint at);
  // Asks for the level-1 password (modal over this window); a match emits
  // inspectionToggleConfirmed, anything else shows "PW Error!". While a
  // dialog of another window runs, that one comes forward instead; so it
  // does for a double-click that would open a set-up window.
  void OnBnClickedIns();

  // The code the next show lays the cells out with (the Subwindow command
  // gives it the main grid's).
  void setLayoutCode(int code) { layoutCode_ = gridlayout::normalizeCode(code); }
  int layoutCode() const { return layoutCode_; }
  int cellsPerPage() const { return gridlayout::cellsPerPage(layoutCode_); }
  int pageStart() const { return pageStart_; }
  int groupFilter() const { return groupFilter_; }
  int cellCamera(int cell) const { return cells_.camera(cell); }
  CSSPNCtrl* titlePanel(int cell) const { return cells_.title(cell); }
  CSSPNCtrl* indicatorPanel(int cell) const { return cells_.indicator(cell); }
  RectLTRB pictureRect(int cell) const { return cells_.pictureRect(cell); }
  RectLTRB cellArea() const { return client_; }
  const QImage& cellPicture(int cell) const { return cells_.picture(cell); }
  int imageWidth() const { return imageSize_.width; }
  int imageHeight() const { return imageSize_.height; }
  std::optional<CellStyle> cellStyle(const CDlgLive& unit) const;
  int cellAt(QPoint at) const { return cells_.cellAt(at); }
  CiPlotX* plot() const { return plot_; }
  QComboBox* groupSelector() const { return group_; }
  // A band button by its caption ("1", "《《", "INS", "SET", ...); null if none.
  QPushButton* button(const QString& caption) const;

 signals:
  // A shared toolbar command (Set, Review, DbSearch, Search, Help).
  void commandRequested(ToolCommand command);
  // The password matched: inspection mode is to be switched.
  void inspectionToggleConfirmed();
  // A double-click took set-up window `slot` for `camera`; opener 1.
  void setupWindowRequested(int slot, int camera, int opener);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void makeBand();
  void takeCellArea();
  void fillGroupSelector();

  ViewRecord& view_;
  RectLTRB client_;
  CellGrid cells_;
  int groupFilter_ = 0;
  int layoutCode_ = 1;
  int pageStart_ = 0;

  cv::Size imageSize_;  // w x h of the layout

  QComboBox* group_ = nullptr;
  CiPlotX* plot_ = nullptr;
  std::vector<QPushButton*> buttons_;
};
