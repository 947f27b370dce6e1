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

void CellPictureBoard::MakeCellPictures(CDlgLive& unit) {
  std::array<std::optional<CellStyle>, kGrids> wanted;
  std::array<std::shared_ptr<const CellPicture>, kGrids> made;
  {
    std::lock_guard<std::mutex> hold(lock_);
    wanted = wanted_;
    made = made_;
  }
  if (!wanted[kMain] && !wanted[kSub]) {
    drawnFrom_.reset();
    return;
  }
  CellSource source;
  copyCellFrame(unit, needsVisible(wanted[kMain]) || needsVisible(wanted[kSub]), source);
  const bool stale = unit.FrameIsStale(CDlgLive::SteadyNowMs());
  const bool sameRecords = drawnFrom_ && sameDrawing(*drawnFrom_, source);

  std::array<std::shared_ptr<const CellPicture>, kGrids> fresh;
  bool any = false;
  for (int g = 0; g < kGrids; ++g) {
    if (!wanted[g]) continue;
    const CellStyle& style = *wanted[g];
    if (sameRecords && made[g] && made[g]->style == style && made[g]->stale == stale) continue;
    if (g == kSub && fresh[kMain] && fresh[kMain]->style == style) {
      fresh[kSub] = fresh[kMain];
    } else {
      CellSource drawn = source;
      applyLook(drawn, style.look);
      fresh[g] = makeCellPicture(drawn, style, stale, scratch_, &workerLabels());
    }
    any = true;
  }
  drawnFrom_ = std::move(source);
  if (!any) return;
  std::lock_guard<std::mutex> hold(lock_);
  for (int g = 0; g < kGrids; ++g)
    if (fresh[g]) made_[g] = std::move(fresh[g]);
}
