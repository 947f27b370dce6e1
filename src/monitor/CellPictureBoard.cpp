/*
 * Passes cell and popup pictures from the thread that makes them to the windows that show them.
 * Windows state the style they want; MakeCellPictures copies those wishes under the lock, draws
 * without it and takes it again to publish. Readers compare a picture's style with the current
 * wish, so one made for an earlier style is not handed out. drawnFrom_ and scratch_ are used
 * outside the lock, so only one pass at a time may run on a board.
 */
#include "monitor/CellPictureBoard.h"

#include "camera/CDlgLive.h"
#include "monitor/LabelCache.h"

namespace {

// One label cache per worker thread: a unit's labels come back frame after
// frame, and a thread's own cache needs no lock. Smaller than a window's,
// as it serves one camera.
constexpr int kWorkerLabels = 512;

LabelCache& workerLabels() {
  thread_local LabelCache labels(kWorkerLabels);
  return labels;
}

bool needsVisible(const std::optional<CellStyle>& style) {
  return style && (style->look.optionA == 1 || style->look.optionA == 2);
}

}  // namespace

std::shared_ptr<CellPictureBoard> CellPictureBoard::of(CDlgLive& unit) {
  if (std::shared_ptr<CellPictureBoard> board = find(unit)) return board;
  auto board = std::make_shared<CellPictureBoard>();
  unit.setCellPictureMaker(board);
  return board;
}

// Null when the unit has no maker or one of another type; `of` then installs a new board in its
// place.
std::shared_ptr<CellPictureBoard> CellPictureBoard::find(const CDlgLive& unit) {
  return std::dynamic_pointer_cast<CellPictureBoard>(unit.cellPictureMaker());
}

void CellPictureBoard::request(Grid grid, const std::optional<CellStyle>& style) {
  std::lock_guard<std::mutex> hold(lock_);
  if (wanted_[grid] == style) return;
  wanted_[grid] = style;
}

std::shared_ptr<const CellPicture> CellPictureBoard::picture(Grid grid) const {
  std::lock_guard<std::mutex> hold(lock_);
  const std::shared_ptr<const CellPicture>& made = made_[grid];
  if (!made || !wanted_[grid] || !(made->style == *wanted_[grid])) return nullptr;
  return made;
}

// The wish stays, so the next pass finds no made picture for this grid and draws one again.
void CellPictureBoard::dropPictures(Grid grid) {
  std::lock_guard<std::mutex> hold(lock_);
  made_[grid].reset();
}

void CellPictureBoard::requestPopup(const std::optional<PopupStyle>& style) {
  std::lock_guard<std::mutex> hold(lock_);
  if (popupWanted_ == style) return;
  popupWanted_ = style;
  if (!style) popupMade_.reset();
}

std::shared_ptr<const PopupPicture> CellPictureBoard::takePopupPicture() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!popupMade_ || !popupWanted_ || !(popupMade_->style == *popupWanted_)) return nullptr;
  // Taking marks the picture as seen, which lets a later pass make a newer one; the picture itself
  // stays and can be taken again.
  popupTaken_ = true;
  return popupMade_;
}

void CellPictureBoard::MakeCellPictures(CDlgLive& unit) {
  std::array<std::optional<CellStyle>, kGrids> wanted;
  std::array<std::shared_ptr<const CellPicture>, kGrids> made;
  std::optional<PopupStyle> popup;
  {
    std::lock_guard<std::mutex> hold(lock_);
    wanted = wanted_;
    made = made_;
    const bool styleChanged = popupMade_ && popupWanted_ && !(popupMade_->style == *popupWanted_);
    // A popup picture not yet taken holds back the next, so frames the popup cannot keep up with
    // are not drawn for it; a change of style does not wait.
    if (popupWanted_ && (popupTaken_ || !popupMade_ || styleChanged)) popup = popupWanted_;
  }
  const bool anyGrid = wanted[kMain] || wanted[kSub];
  // Pictures made later are compared with the records of the last pass
  // that drew cells.
  if (!anyGrid) drawnFrom_.reset();
  if (!anyGrid && !popup) return;

  CellSource source;
  // The visible image is asked for only when a wanted style uses it: optionA 1 or 2 in a grid, or
  // the popup's `visible`.
  copyCellFrame(unit, needsVisible(wanted[kMain]) || needsVisible(wanted[kSub]) ||
                          (popup && popup->visible),
                source);
  if (popup) makePopup(source, *popup);
  if (!anyGrid) return;
  makeGridPictures(source, unit.FrameIsStale(CDlgLive::SteadyNowMs()), wanted, made);
  drawnFrom_ = std::move(source);
}

void CellPictureBoard::makePopup(const CellSource& source, const PopupStyle& style) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The same frame and images again: nothing new to show.
    if (popupMade_ && popupMade_->style == style && popupMade_->frame == source.frame &&
        (!style.visible || popupMade_->visibleNumber == source.visibleNumber))
      return;
  }
  std::shared_ptr<const PopupPicture> picture = makePopupPicture(source, style);
  if (!picture) return;
  std::lock_guard<std::mutex> hold(lock_);
  // The popup may have gone, or asked for another style, while it was drawn.
  if (!popupWanted_ || !(*popupWanted_ == style)) return;
  popupMade_ = std::move(picture);
  popupTaken_ = false;
}

void CellPictureBoard::makeGridPictures(
    const CellSource& source, bool stale, const std::array<std::optional<CellStyle>, kGrids>& wanted,
    const std::array<std::shared_ptr<const CellPicture>, kGrids>& made) {
  const bool sameRecords = drawnFrom_ && sameDrawing(*drawnFrom_, source);
  std::array<std::shared_ptr<const CellPicture>, kGrids> fresh;
  bool any = false;
  for (int g = 0; g < kGrids; ++g) {
    if (!wanted[g]) continue;
    const CellStyle& style = *wanted[g];
    // A change of staleness alone forces a redraw, as the dimming and the grey values are part of
    // the picture.
    if (sameRecords && made[g] && made[g]->style == style && made[g]->stale == stale) continue;
    if (g == kSub && fresh[kMain] && fresh[kMain]->style == style) {
      fresh[kSub] = fresh[kMain];
    } else {
      // applyLook works on a copy, since `source` serves both grids and is kept afterwards for the
      // next pass's comparison.
      CellSource drawn = source;
      applyLook(drawn, style.look);
      fresh[g] = makeCellPicture(drawn, style, stale, scratch_, &workerLabels());
    }
    any = true;
  }
  if (!any) return;
  std::lock_guard<std::mutex> hold(lock_);
  // Only grids drawn in this pass are replaced; the others keep the picture they have.
  for (int g = 0; g < kGrids; ++g)
    if (fresh[g]) made_[g] = std::move(fresh[g]);
}
