/*
 * Holds the cells of a camera grid: their panels, rectangles, camera map and pictures. layOut must
 * run first, then assign, which maps cameras to cells and clears the pictures, then
 * requestPictures, which tells the units what to draw. After that, newestPicture and takePicture
 * bring finished pictures into the cells, and paint copies them to the window. The caller names
 * the unit's cell index by member pointer, so different windows can use this code without
 * disturbing each other's index.
 */
#include "monitor/CellGrid.h"

#include <QPainter>
#include <QWidget>

#include "camera/MatImage.h"
#include "camera/ViewRecord.h"
#include "monitor/CellAssignment.h"
#include "monitor/CellPainter.h"
#include "monitor/DarkTheme.h"
#include "platform/ColorRef.h"
#include "widgets/CSSPNCtrl.h"

namespace {

constexpr std::uint32_t kTitleText = 0xFFFFFF;

// The right and bottom edges are exclusive: left 10 and right 50 give a width of 40.
QRect toQRect(const RectLTRB& r) {
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

CellGrid::CellGrid(QWidget& owner, std::uint32_t indicatorText) {
  // Panels for the largest layout are made once; layOut only places and shows those it needs.
  for (int k = 0; k < gridlayout::kMaxCells; ++k) {
    auto* title = new CSSPNCtrl(&owner);
    title->setBackColor(cellpainter::kPanelDark);
    title->setForeColor(kTitleText);
    // Big titles on small cells (FONTSIZE 2 at 16 cells on a laptop screen)
    // would lose the camera number.
    title->setShrinkToFit(true);
    title->hide();
    titles_[k] = title;
    auto* indicator = new CSSPNCtrl(&owner);
    indicator->setCaption(QStringLiteral("Rec"));
    indicator->setBackColor(cellpainter::kPanelDark);
    indicator->setForeColor(indicatorText);
    indicator->hide();
    indicators_[k] = indicator;
  }
  cellMap_.fill(-1);
}

cv::Size CellGrid::layOut(int code, int fontSize, RectLTRB client, int imageMargin) {
  PanelFont font = titles_[0]->panelFont();
  font.name = QStringLiteral("Tahoma");
  font.bold = true;
  font.sizePoints = gridlayout::titlePoints(fontSize);
  for (CSSPNCtrl* title : titles_) title->setPanelFont(font);

  // All are hidden first, or going from 16 cells to 4 would leave 12 old panels standing.
  for (int k = 0; k < gridlayout::kMaxCells; ++k) {
    titles_[k]->hide();
    indicators_[k]->hide();
  }
  rects_ = gridlayout::cellRects(code, fontSize, client);
  for (std::size_t k = 0; k < rects_.size(); ++k) {
    titles_[k]->setGeometry(toQRect(rects_[k].title));
    indicators_[k]->setGeometry(toQRect(rects_[k].indicator));
    titles_[k]->show();
    indicators_[k]->show();
  }

  // The first cell sets the image size for the whole layout, so cellRects must return at least one
  // rectangle. A picture 330 wide with a margin of 30 holds an image 300 wide.
  const RectLTRB& first = rects_.front().picture;
  const int w = first.right - first.left - imageMargin;
  const int h = first.bottom - first.top;
  const bool drawable = w > 0 && h > 0;
  for (std::size_t k = 0; k < pictures_.size(); ++k) {
    const RectLTRB& r = k < rects_.size() ? rects_[k].picture : RectLTRB{};
    const int pw = r.right - r.left, ph = r.bottom - r.top;
    // New images have uninitialized pixels until assign clears them. Cells off the layout get a
    // null image, which the other methods skip.
    pictures_[k] = drawable && pw > 0 && ph > 0 ? QImage(pw, ph, QImage::Format_RGB32) : QImage();
  }
  return drawable ? cv::Size(w, h) : cv::Size();
}

void CellGrid::assign(ViewRecord& view, int groupFilter, int pageStart, int cells,
                      int CDlgLive::*cellIndex) {
  for (int k = 0; k < gridlayout::kMaxCells; ++k) {
    titles_[k]->setCaption(QString());
    indicators_[k]->setBackColor(cellpainter::kPanelDark);
    titles_[k]->setBackColor(cellpainter::kPanelDark);
  }
  // Every unit is reset before the new map is written, so a camera that left the page keeps no old
  // cell.
  for (CDlgLive* unit : view.m_pLive)
    if (unit) unit->*cellIndex = -1;
  cellMap_ = gridlayout::assignCameras(view, groupFilter, pageStart, cells);
  // Cells are filled from the front, so the first -1 ends the loop. A camera without a unit still
  // gets its number as caption.
  for (int k = 0; k < gridlayout::kMaxCells && cellMap_[k] >= 0; ++k) {
    CDlgLive* unit = view.m_pLive[cellMap_[k]];
    titles_[k]->setCaption(
        QStringLiteral(" %1. %2").arg(cellMap_[k] + 1).arg(unit ? unit->m_strPos : QString()));
    if (unit) unit->*cellIndex = k;
  }
  clearPictures();
}

int CellGrid::camera(int cell) const {
  return cell >= 0 && cell < gridlayout::kMaxCells ? cellMap_[cell] : -1;
}

// The unit's index and the cell map must name each other; an index off the page or a cell now
// showing another camera gives null.
CDlgLive* CellGrid::shownUnit(const ViewRecord& view, int camera, int CDlgLive::*cellOf,
                              int cellsPerPage) const {
  if (camera < 0 || camera >= ViewRecord::kCameraCount) return nullptr;
  CDlgLive* unit = view.m_pLive[camera];
  if (!unit) return nullptr;
  const int cell = unit->*cellOf;
  if (cell < 0 || cell >= cellsPerPage || this->camera(cell) != camera) return nullptr;
  return unit;
}

CSSPNCtrl* CellGrid::title(int cell) const {
  return cell >= 0 && cell < gridlayout::kMaxCells ? titles_[cell] : nullptr;
}

CSSPNCtrl* CellGrid::indicator(int cell) const {
  return cell >= 0 && cell < gridlayout::kMaxCells ? indicators_[cell] : nullptr;
}

RectLTRB CellGrid::pictureRect(int cell) const {
  return cell >= 0 && cell < cells() ? rects_[cell].picture : RectLTRB{};
}

const QImage& CellGrid::picture(int cell) const {
  // The method returns a reference, so a bad index needs an image that outlives the call.
  static const QImage none;
  return cell >= 0 && cell < gridlayout::kMaxCells ? pictures_[cell] : none;
}

// Edges do not count: for left 10 and right 50, x hits from 11 to 49.
int CellGrid::cellAt(QPoint at) const {
  for (std::size_t k = 0; k < rects_.size(); ++k) {
    const RectLTRB& r = rects_[k].picture;
    if (r.left < at.x() && at.x() < r.right && r.top < at.y() && at.y() < r.bottom)
      return static_cast<int>(k);
  }
  return -1;
}

// Camera, unit and link are checked before a slot is touched, so no flag is set for a cell that
// cannot open a window. The lowest free slot wins; when all are in use, nothing is claimed.
std::optional<CellGrid::SetupClaim> CellGrid::claimSetupWindow(ViewRecord& view, QPoint at) const {
  const int camera = this->camera(cellAt(at));
  if (camera < 0) return std::nullopt;
  const CDlgLive* unit = view.m_pLive[camera];
  if (!unit || !unit->m_pLink) return std::nullopt;
  for (int slot = 0; slot < ViewRecord::kSetupWindows; ++slot) {
    // Set anew for each slot, because a failed exchange overwrites it with the flag's value.
    int idle = 0;
    if (view.m_bSetupInUse[slot].compare_exchange_strong(idle, 1)) return SetupClaim{slot, camera};
  }
  return std::nullopt;
}

// Units off the page get an empty request, which withdraws the style an earlier page asked for;
// those without a board have nothing to withdraw.
void CellGrid::requestPictures(ViewRecord& view, CellPictureBoard::Grid grid,
                               int CDlgLive::*cellIndex, const StyleOf& styleOf) {
  for (CDlgLive* unit : view.m_pLive) {
    if (!unit) continue;
    if (unit->*cellIndex >= 0)
      CellPictureBoard::of(*unit)->request(grid, styleOf(*unit));
    else if (const std::shared_ptr<CellPictureBoard> board = CellPictureBoard::find(*unit))
      board->request(grid, std::nullopt);
  }
}

std::shared_ptr<const CellPicture> CellGrid::newestPicture(CDlgLive& unit,
                                                           CellPictureBoard::Grid grid,
                                                           const std::optional<CellStyle>& style) {
  const std::shared_ptr<CellPictureBoard> board = CellPictureBoard::of(unit);
  board->request(grid, style);
  return board->picture(grid);
}

// Returns false when the cell already shows this picture, so the caller can skip the repaint. With
// `again` set, the same picture is taken once more, which wipes whatever was drawn over it.
bool CellGrid::takePicture(int cell, const std::shared_ptr<const CellPicture>& picture,
                           int& displayMode, bool again) {
  if (cell < 0 || cell >= gridlayout::kMaxCells || !picture || (shown_[cell] == picture && !again))
    return false;
  shown_[cell] = picture;
  colourPanels(cell, picture->alarmLevel, picture->recording, picture->stale);
  // The mode is reset only while it is still the one the picture was made with, so a mode chosen
  // since then survives.
  if (picture->dualReset && displayMode == picture->style.look.optionA) displayMode = 0;
  QImage& target = pictures_[cell];
  // A picture without drawn content still counts as taken, because the panels above have been
  // coloured from it.
  if (!picture->drawn || target.isNull()) return true;
  if (picture->cell.size() == target.size()) {
    target = picture->cell;  // shared, not copied
  } else {
    cv::Mat to = matView(target);
    QImage from = picture->cell;
    const cv::Mat source = matView(from);
    // When the sizes differ, only the common top-left part is copied: 330 x 250 into 300 x 260
    // fills 300 x 250, and the last 10 rows keep their pixels.
    const cv::Rect overlap(0, 0, std::min(to.cols, source.cols), std::min(to.rows, source.rows));
    source(overlap).copyTo(to(overlap));
  }
  return true;
}

cv::Mat CellGrid::pictureForDrawing(int cell) {
  if (cell < 0 || cell >= gridlayout::kMaxCells) return {};
  return matView(pictures_[cell]);
}

QRect CellGrid::pictureArea(int cell) const {
  return cell >= 0 && cell < cells() ? toQRect(rects_[cell].picture) : QRect();
}

void CellGrid::colourPanels(int cell, int alarmLevel, bool recording, bool stale) {
  CSSPNCtrl* rec = indicators_[cell];
  // The next colour depends on the present one, and is set only when it differs.
  const std::uint32_t recColour = cellpainter::indicatorColour(rec->backColor(), recording, stale);
  if (recColour != rec->backColor()) rec->setBackColor(recColour);
  CSSPNCtrl* title = titles_[cell];
  const std::uint32_t alarm = cellpainter::titleColour(title->backColor(), alarmLevel);
  if (alarm != title->backColor()) title->setBackColor(alarm);
}

void CellGrid::clearPictures() {
  for (QImage& picture : pictures_)
    if (!picture.isNull()) picture.fill(colorref::toQColor(darktheme::kBackground));
  // With no picture remembered, the next takePicture accepts even the one shown before the
  // clearing.
  shown_.fill(nullptr);
}

// Blanks the cell but leaves its caption and the unit's cell index, so later pictures of the
// camera land here again. The board's pictures are dropped too, or the next tick could bring the
// old one back.
int CellGrid::clearCamera(const ViewRecord& view, int camera, int CDlgLive::*cellOf,
                          int cellsPerPage, CellPictureBoard::Grid grid) {
  CDlgLive* unit = shownUnit(view, camera, cellOf, cellsPerPage);
  if (!unit) return -1;
  if (const std::shared_ptr<CellPictureBoard> board = CellPictureBoard::find(*unit))
    board->dropPictures(grid);
  const int cell = unit->*cellOf;
  if (!pictures_[cell].isNull()) pictures_[cell].fill(colorref::toQColor(darktheme::kBackground));
  shown_[cell].reset();
  indicators_[cell]->setBackColor(cellpainter::kPanelDark);
  titles_[cell]->setBackColor(cellpainter::kPanelDark);
  return cell;
}

void CellGrid::paint(QPainter& painter) const {
  for (std::size_t k = 0; k < rects_.size(); ++k)
    if (!pictures_[k].isNull())
      painter.drawImage(QPoint(rects_[k].picture.left, rects_[k].picture.top), pictures_[k]);
}
