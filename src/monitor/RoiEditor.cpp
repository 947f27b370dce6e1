/*
 * Lets the operator draw, select, reshape, move and delete the ROIs and masks of the edited camera
 * with mouse and keys. Outside edit mode, hovering selects an item; a press on a selected item
 * enters edit mode, and a press elsewhere starts a draft that moves stretch and the release turns
 * into an item after a question. In edit mode a drag moves one corner and the release puts the
 * corners in order. Corners are read and written under the link's lock, which is not held while a
 * question is open, so unit, link and count are checked again after the answer.
 */
#include "monitor/RoiEditor.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/MaskRect.h"
#include "camera/RoiSetting.h"
#include "camera/RoiStatistics.h"
#include "monitor/RoiEditorHost.h"
#include "platform/MessageService.h"

namespace {

// The four corner fields of one item; valid while the camera lock is held.
struct Corners {
  // Masks and ROIs name their corners differently; these pointers let the mouse and key code treat
  // both alike.
  int32_t* sx;
  int32_t* sy;
  int32_t* ex;
  int32_t* ey;
};

Corners cornersOf(CDlgLive& unit, bool mask, int slot) {
  if (mask) {
    MaskRect& m = unit.m_Mask[slot];
    return {&m.left, &m.top, &m.right, &m.bottom};
  }
  RoiSetting& r = unit.m_pLink->rois()[static_cast<size_t>(slot)];
  return {&r.SX, &r.SY, &r.EX, &r.EY};
}

int limitOf(bool mask) { return mask ? kMaskSlots : kRoiSlots; }

// The count names slots 0 .. count - 1 of its table, whatever a settings file said.
int countOf(const CDlgLive& unit, bool mask) {
  return std::clamp(mask ? unit.m_nMaskCnt : unit.m_nRoiCnt, 0, limitOf(mask));
}

void setCount(CDlgLive& unit, bool mask, int count) {
  (mask ? unit.m_nMaskCnt : unit.m_nRoiCnt) = count;
}

// Corner 0 is (SX, SY), 1 (SX, EY), 2 (EX, EY); 3 and "none yet" (EX, SY).
void moveCorner(const Corners& c, int corner, int x, int y) {
  // The opposite corner stays put, so a drag past it leaves the corners reversed until OnLButtonUp
  // orders them.
  switch (corner) {
    case 0:
      *c.sx = x;
      *c.sy = y;
      break;
    case 1:
      *c.sx = x;
      *c.ey = y;
      break;
    case 2:
      *c.ex = x;
      *c.ey = y;
      break;
    default:
      *c.ex = x;
      *c.sy = y;
      break;
  }
}

// The largest step up to `step` that keeps both ends within 0..size.
int boundedStep(int a, int b, int step, int size) {
  // Both ends get the same step, so the item keeps its size at the edge: ends 5 and 20 in a size
  // of 100 with step -10 clamp to -10 within -5..80, and move by -5.
  const int low = std::min(a, b), high = std::max(a, b);
  return std::clamp(step, -low, size - high);
}

void clearResults(CDlgLive& unit) {
  // Results are kept by slot, so once ROIs move or go, the old numbers would be read as those of
  // another ROI.
  std::fill(std::begin(unit.m_fRoiMax), std::end(unit.m_fRoiMax), roistats::kNoResult);
  std::fill(std::begin(unit.m_fRoiMin), std::end(unit.m_fRoiMin), roistats::kNoResult);
  std::fill(std::begin(unit.m_fRoiAvg), std::end(unit.m_fRoiAvg), roistats::kNoResult);
  std::fill(std::begin(unit.m_bRoiResult), std::end(unit.m_bRoiResult), false);
}

// With all corners equal, the strict test of inItem finds no point in it.
MaskRect emptyMask() { return MaskRect{-1, -1, -1, -1}; }

}  // namespace

void RoiEditor::NormalizeRect(int& x1, int& y1, int& x2, int& y2) {
  // Each axis is ordered on its own: (5, 4)-(2, 9) becomes (2, 4)-(5, 9), the same rectangle with
  // other corners named.
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
}

QString RoiEditor::newItemQuestion(bool mask, bool korean) {
  if (korean)
    return mask ? QStringLiteral("MASK를 지정하시겠습니까?")
                : QStringLiteral("ROI를 지정하시겠습니까?");
  return mask ? QStringLiteral("Do you want MASK?") : QStringLiteral("Do you want ROI?");
}

QString RoiEditor::deleteQuestion(bool mask, int number, bool korean) {
  if (korean)
    return (mask ? QStringLiteral("%1번째 Mask 를 삭제 하겠습니까?")
                 : QStringLiteral("%1번째 ROI 를 삭제 하겠습니까?"))
        .arg(number);
  return (mask ? QStringLiteral("Do you want delete Mask numer %1?")
               : QStringLiteral("Do you want delete ROI numer %1?"))
      .arg(number);
}

QString RoiEditor::deleteAllQuestion(bool mask, bool korean) {
  if (korean)
    return mask ? QStringLiteral("Mask 를 모두 삭제 하겠습니까?")
                : QStringLiteral("ROI 를 모두 삭제 하겠습니까?");
  return mask ? QStringLiteral("All Masks delete. Are you sure?")
              : QStringLiteral("All ROI delete. Are you sure?");
}

CDlgLive* RoiEditor::mouseUnit() const {
  CDlgLive* unit = host_.editedUnit();
  // The mouse handlers rely on this check when they use m_pLink without testing it again.
  if (!unit || !unit->m_pLink || !unit->m_bConnected) return nullptr;
  if (host_.editorPasses() < kPassesBeforeMouse) return nullptr;
  return unit;
}

bool RoiEditor::editingLevel() const {
  // At other levels the mouse still reads temperatures, but it neither selects nor changes items.
  const int level = host_.editorAccessLevel();
  return level == 1 || level == 2;
}

RoiEditGeometry RoiEditor::geometry(const CDlgLive& unit) const {
  RoiEditGeometry g;
  // At least 1 everywhere, so the conversions never divide by zero and the clamps to 0..W and 0..H
  // have ordered bounds.
  g.sensorW = std::max(unit.m_pLink->width(), 1);
  g.sensorH = std::max(unit.m_pLink->height(), 1);
  g.pictureW = std::max(host_.editorPictureWidth(), 1);
  g.pictureH = std::max(host_.editorPictureHeight(), 1);
  return g;
}

int RoiEditor::selectedItem(const CDlgLive& unit, bool mask) const {
  const int slot = selection(mask);
  // A selection can outlast its item, as when the count drops; it then reads as no item.
  return slot >= 0 && slot < countOf(unit, mask) ? slot : -1;
}

bool RoiEditor::ask(const QString& question) const { return host_.editorAsk(question); }

CDlgLive* RoiEditor::sameLink(CDlgLive* unit, const void* link) const {
  CDlgLive* now = host_.editedUnit();
  // The old pointer is compared but not followed, since the edited unit may have changed while the
  // question was open. A unit that has since been given another link is refused too.
  return now == unit && now && now->m_pLink == link ? now : nullptr;
}

void RoiEditor::OnMouseMove(int x, int y, bool leftAlone) {
  CDlgLive* unit = mouseUnit();
  if (!unit) return;
  // Reset on each move, so that a reading does not linger once the pointer leaves the picture or a
  // drag begins.
  m_fCursorTemp = kNoTemperature;
  const RoiEditGeometry g = geometry(*unit);
  const bool inside = g.inside(x, y);
  const int sx = std::clamp(g.sensorX(x), 0, g.sensorW);
  const int sy = std::clamp(g.sensorY(y), 0, g.sensorH);
  const int px = x - RoiEditGeometry::kOriginX, py = y - RoiEditGeometry::kOriginY;
  CameraLink& link = *unit->m_pLink;

  if (inside && !m_bEdit && !leftAlone) {
    m_ptCursor = QPoint(px, py);
    // The right and bottom edges convert to W and H: the last column and row.
    const int col = std::min(sx, g.sensorW - 1), row = std::min(sy, g.sensorH - 1);
    // This lock must end with its block: the hover search below takes the same mutex, which is not
    // recursive.
    std::lock_guard<std::mutex> hold(link.lock());
    if (link.initialized() && link.temperatureMap())
      m_fCursorTemp = link.temperatureMap()[static_cast<size_t>(row) * link.width() + col];
  }
  if (!editingLevel() || !inside) return;

  const bool mask = host_.editorMaskMode();
  if (m_bEdit) {
    const int item = selectedItem(*unit, mask);
    if (item < 0) return;
    std::lock_guard<std::mutex> hold(link.lock());
    const Corners c = cornersOf(*unit, mask, item);
    const int corner = g.cornerAt(*c.sx, *c.sy, *c.ex, *c.ey, px, py);
    // A pointer that outruns the handle finds no corner, and the one grabbed last goes on
    // following it.
    if (corner != -1) m_nGrabbed = corner;
    if (leftAlone) moveCorner(c, m_nGrabbed, sx, sy);
    return;
  }

  // Hover selection is worked out afresh on each move, so leaving all items deselects.
  m_nSelected = -1;
  if (leftAlone) {
    // The draft stays out of the table while it is stretched; acceptDraft stores it.
    if (draft_.active && countOf(*unit, mask) < limitOf(mask)) {
      draft_.ex = sx;
      draft_.ey = sy;
    }
    return;
  }
  const int count = countOf(*unit, mask);
  std::lock_guard<std::mutex> hold(link.lock());
  // Where items overlap, the lowest slot is selected.
  for (int i = 0; i < count; ++i) {
    const Corners c = cornersOf(*unit, mask, i);
    if (g.inItem(*c.sx, *c.sy, *c.ex, *c.ey, px, py)) {
      m_nSelected = i;
      selectionMask_ = mask;
      break;
    }
  }
}

void RoiEditor::OnLButtonDown(int x, int y) {
  // Every press starts afresh: an item whose release never came (the mouse
  // gated meanwhile) is not left for a later release to judge.
  draft_.active = false;
  CDlgLive* unit = mouseUnit();
  if (!unit || !editingLevel()) return;
  const RoiEditGeometry g = geometry(*unit);
  if (!g.inside(x, y)) return;
  const bool mask = host_.editorMaskMode();
  const int px = x - RoiEditGeometry::kOriginX, py = y - RoiEditGeometry::kOriginY;

  if (m_bEdit) {
    const int item = selectedItem(*unit, mask);
    if (item >= 0) {
      std::lock_guard<std::mutex> hold(unit->m_pLink->lock());
      const Corners c = cornersOf(*unit, mask, item);
      if (g.cornerAt(*c.sx, *c.sy, *c.ex, *c.ey, px, py) != -1) return;  // a drag starts
    }
    // A press off the handles only ends the edit; it starts no draft, so its release adds nothing.
    m_bEdit = 0;
    m_nGrabbed = -1;
    m_nSelected = -1;
    return;
  }
  // The press acts on what the last move selected; it does not search the items itself.
  if (selection(mask) != -1) {
    m_bEdit = 1;
    return;
  }
  if (countOf(*unit, mask) >= limitOf(mask)) return;
  const int sx = std::clamp(g.sensorX(x), 0, g.sensorW);
  const int sy = std::clamp(g.sensorY(y), 0, g.sensorH);
  // Both corners start at the press, so a click without a move has width 0.
  draft_ = Draft{true, mask, sx, sy, sx, sy};
}

void RoiEditor::OnLButtonUp(int x, int y) {
  CDlgLive* unit = mouseUnit();
  if (!unit || !editingLevel()) return;
  const bool mask = host_.editorMaskMode();
  CameraLink& link = *unit->m_pLink;

  if (m_bEdit) {
    // Ordered on every release, a full table included: the statistics
    // count nothing between reversed corners.
    if (m_nGrabbed == -1 && m_nSelected == -1) {
      // Edit mode with neither a corner nor an item has nothing to order, so it ends.
      m_bEdit = 0;
      return;
    }
    const int item = selectedItem(*unit, mask);
    if (item < 0) return;
    {
      std::lock_guard<std::mutex> hold(link.lock());
      const Corners c = cornersOf(*unit, mask, item);
      NormalizeRect(*c.sx, *c.sy, *c.ex, *c.ey);
      // A point ROI names one pixel, and W or H is no pixel.
      if (!mask && *c.sx == *c.ex && *c.sy == *c.ey) {
        *c.sx = *c.ex = std::min(*c.sx, link.width() - 1);
        *c.sy = *c.ey = std::min(*c.sy, link.height() - 1);
      }
    }
    // Called after the lock is released, so the host is free to take it.
    host_.FillRoiList();
    return;
  }

  // The copy fixes the corners that are judged and stored, whatever happens to draft_ while the
  // question is open.
  const Draft d = draft_;
  if (!d.active) return;  // only what the last press started is judged
  // A draft begun as a mask is not stored as an ROI, nor the reverse, when the mode changed during
  // the drag.
  if (d.mask != mask || countOf(*unit, mask) >= limitOf(mask)) {
    draft_.active = false;
    return;
  }
  const RoiEditGeometry g = geometry(*unit);
  // The release point only picks the mask minimum; the width comes from the last move, in sensor
  // pixels.
  const int minimum = mask ? (g.inside(x, y) ? kMinMaskWidth : kMinMaskWidthOutside) : kMinRoiWidth;
  // The height is not judged.
  const bool wide = std::abs(d.sx - d.ex) >= minimum;
  const bool accepted = wide && ask(newItemQuestion(mask, host_.editorKorean()));
  draft_.active = false;
  if (!accepted) return;
  // The answer may come after the camera was switched; sameLink then gives null and acceptDraft
  // stores nothing.
  acceptDraft(sameLink(unit, &link), d);
}

void RoiEditor::acceptDraft(CDlgLive* unit, const Draft& d) {
  if (!unit) return;
  int x1 = d.sx, y1 = d.sy, x2 = d.ex, y2 = d.ey;
  NormalizeRect(x1, y1, x2, y2);
  {
    std::lock_guard<std::mutex> hold(unit->m_pLink->lock());
    // Read again under the lock, as the count may have changed during the question. The new item
    // goes right behind the last: with a count of 2 it fills slot 2 and the count becomes 3.
    const int slot = countOf(*unit, d.mask);
    if (slot >= limitOf(d.mask)) return;
    const Corners c = cornersOf(*unit, d.mask, slot);
    *c.sx = x1;
    *c.sy = y1;
    *c.ex = x2;
    *c.ey = y2;
    // A new ROI keeps the levels and mode its slot holds.
    if (d.mask)
      unit->m_bMaskEnable[slot] = 1;
    else
      unit->m_pLink->rois()[static_cast<size_t>(slot)].ENABLE = 1;
    setCount(*unit, d.mask, slot + 1);
  }
  host_.FillRoiList();
}

CDlgLive* RoiEditor::editedItem(bool& mask, int& item) const {
  // Outside edit mode the arrow and delete keys therefore do nothing, even with an item selected
  // by hovering.
  if (!m_bEdit) return nullptr;
  CDlgLive* unit = host_.editedUnit();
  if (!unit || !unit->m_pLink) return nullptr;
  mask = host_.editorMaskMode();
  item = selectedItem(*unit, mask);
  return item >= 0 ? unit : nullptr;
}

void RoiEditor::OnArrowKey(int dx, int dy) {
  bool mask = false;
  int item = -1;
  CDlgLive* unit = editedItem(mask, item);
  if (!unit) return;
  CameraLink& link = *unit->m_pLink;
  {
    std::lock_guard<std::mutex> hold(link.lock());
    const Corners c = cornersOf(*unit, mask, item);
    // Each axis is bounded separately, so an item at the left edge can still move up or down.
    const int stepX = boundedStep(*c.sx, *c.ex, dx, link.width());
    const int stepY = boundedStep(*c.sy, *c.ey, dy, link.height());
    *c.sx += stepX;
    *c.ex += stepX;
    *c.sy += stepY;
    *c.ey += stepY;
  }
  host_.FillRoiList();
}

void RoiEditor::OnDeleteKey() {
  bool mask = false;
  int item = -1;
  // An empty slot holds nothing to delete; the count keeps naming the items.
  CDlgLive* unit = editedItem(mask, item);
  if (!unit) return;
  // Kept only to be compared after the question, when the link itself may be gone.
  const void* link = unit->m_pLink;
  if (!ask(deleteQuestion(mask, item + 1, host_.editorKorean()))) return;
  unit = sameLink(unit, link);
  if (!unit || host_.editorMaskMode() != mask) return;
  {
    std::lock_guard<std::mutex> hold(unit->m_pLink->lock());
    const int count = countOf(*unit, mask);
    // The table may have shrunk while the question was open, and the slot may name no item now.
    if (item >= count) return;
    if (mask) {
      // Closes the gap, since the items must fill slots 0 to count - 1: deleting slot 1 moves slot
      // 2 into 1, 3 into 2 and so on.
      for (int m = item; m < kMaskSlots - 1; ++m) {
        unit->m_Mask[m] = unit->m_Mask[m + 1];
        unit->m_bMaskEnable[m] = unit->m_bMaskEnable[m + 1];
      }
      // The last slot keeps its rectangle but is disabled, and the lowered count no longer names
      // it.
      unit->m_bMaskEnable[kMaskSlots - 1] = 0;
    } else {
      // A delta-T reference belongs to its ROI: it moves with it, or the
      // moved ROIs would be judged against their neighbours' references.
      auto& rois = unit->m_pLink->rois();
      for (int k = item; k < kRoiSlots - 1; ++k) {
        rois[k] = rois[k + 1];
        unit->m_fDeltaRef[k] = unit->m_fDeltaRef[k + 1];
      }
      // Without this the last ROI of a full table would remain twice, settings included.
      rois[kRoiSlots - 1] = RoiSetting{};
      unit->m_fDeltaRef[kRoiSlots - 1] = CDlgLive::kNoReference;
      clearResults(*unit);  // until the next pass measures the moved ROIs
    }
    setCount(*unit, mask, count - 1);
  }
  // The slot now holds the next item; a selection left on it would aim the next key at that one.
  m_nSelected = -1;
  m_nGrabbed = -1;
  m_bEdit = 0;
  if (!mask) host_.FillRoiList();
}

void RoiEditor::OnDeleteAll() {
  CDlgLive* unit = host_.editedUnit();
  if (!unit || !unit->m_pLink) return;
  const bool mask = host_.editorMaskMode();
  const void* link = unit->m_pLink;
  if (!ask(deleteAllQuestion(mask, host_.editorKorean()))) return;
  unit = sameLink(unit, link);
  if (!unit || host_.editorMaskMode() != mask) return;
  {
    std::lock_guard<std::mutex> hold(unit->m_pLink->lock());
    if (mask) {
      // The whole table is reset, not just the counted slots, so nothing old is left behind the
      // count.
      std::fill(std::begin(unit->m_Mask), std::end(unit->m_Mask), emptyMask());
      std::fill(std::begin(unit->m_bMaskEnable), std::end(unit->m_bMaskEnable), 0);
    } else {
      unit->m_pLink->rois().fill(RoiSetting{});
      clearResults(*unit);
    }
    setCount(*unit, mask, 0);
  }
  // A draft still open would otherwise be offered as a new item on the next release.
  draft_.active = false;
  m_nSelected = -1;
  m_nGrabbed = -1;
  m_bEdit = 0;
  if (!mask) host_.FillRoiList();
}

void RoiEditor::ClearSelection() {
  draft_.active = false;
  m_nSelected = -1;
  m_nGrabbed = -1;
  m_bEdit = 0;
}

void RoiEditor::SelectForEdit(int slot, bool mask) {
  // Checked against the table size, not the count: an empty slot can be chosen, but selectedItem
  // rejects it, so keys change nothing and a press in the picture ends the edit.
  if (slot < 0 || slot >= limitOf(mask)) return;
  draft_.active = false;
  m_nSelected = slot;
  selectionMask_ = mask;
  m_bEdit = 1;
  m_nGrabbed = -1;
}
