/*
 * Takes a snapshot of a camera unit for drawing and tells whether two snapshots would give the
 * same drawing. copyCellSource reads the look settings without the lock, then copyCellFrame takes
 * the unit's lock once for images, results and link values. The two halves can also be called
 * apart, the look on the thread that owns the settings and the frame on the one that draws.
 * sameDrawing then compares every field except the pixels, so a field added to CellSource must be
 * added there or in scalars.
 */
#include "monitor/CellSource.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <tuple>

#include "camera/CameraLink.h"
#include "camera/FuseVisibleEdges.h"

CellLook cellLookOf(const CDlgLive& unit, int displayMode) {
  CellLook look;
  look.optionA = displayMode;
  look.palette = unit.m_nOptionP;
  look.optionM = unit.m_nOptionM;
  look.optionLV = unit.m_nOptionLV;
  look.autoRange = unit.m_bAuto;
  look.manualL = unit.m_fManualL;
  look.manualH = unit.m_fManualH;
  return look;
}

void applyLook(CellSource& s, const CellLook& look) { s.look = look; }

void copyCellFrame(CDlgLive& unit, bool wantVisible, CellSource& s) {
  s.camera = unit.m_nCamIndex;
  // Held to the end of the function, so the frame number, the pixels and the ROI results are read
  // with no other holder of this lock in between.
  std::lock_guard<std::mutex> hold(unit.m_lock);
  s.frame = unit.m_nFrameNumber;
  s.visibleNumber = unit.m_nVisibleDecoded;
  s.dual = unit.m_bDual;
  // copyTo reuses the buffer of s.thermal when size and type match. Assigning a CellSource shares
  // its image data, so refilling one of two such copies would change the picture of the other.
  unit.m_matThermal.copyTo(s.thermal);
  if (wantVisible && !unit.m_matVisible.empty())
    unit.m_matVisible.copyTo(s.visible);
  else
    s.visible.release();
  // Taken from the unit and not from the copy, so the width is known even when the visible image
  // was not wanted; 0 means the unit has none.
  s.visibleWidth = unit.m_matVisible.cols;

  s.alarmLevel = unit.m_nAlarmLevel.load();
  s.eventRec = unit.m_bEventRec != 0;
  s.alwaysRec = unit.m_bAlwaysRec != 0;
  s.userRec = unit.m_bUserRec != 0;
  s.lightOn = unit.m_bLightState.load() != 0;
  s.watchdog = unit.m_nWatchdog.load();

  // std::copy runs to the end of the unit's array and does not check the target, so the slot
  // counts of both sides must agree.
  std::copy(std::begin(unit.m_Mask), std::end(unit.m_Mask), s.masks.begin());
  std::copy(std::begin(unit.m_bMaskEnable), std::end(unit.m_bMaskEnable), s.maskEnable.begin());
  std::copy(std::begin(unit.m_fRoiMax), std::end(unit.m_fRoiMax), s.roiMax.begin());
  std::copy(std::begin(unit.m_fRoiMin), std::end(unit.m_fRoiMin), s.roiMin.begin());
  std::copy(std::begin(unit.m_fRoiAvg), std::end(unit.m_fRoiAvg), s.roiAvg.begin());
  std::copy(std::begin(unit.m_ptRoiMax), std::end(unit.m_ptRoiMax), s.roiMaxPos.begin());
  std::copy(std::begin(unit.m_ptRoiMin), std::end(unit.m_ptRoiMin), s.roiMinPos.begin());

  // The link is used only inside the lock and only values go into the copy, so drawing from the
  // copy never needs the link.
  CameraLink* link = unit.m_pLink;
  s.hasLink = link != nullptr;
  s.sensorWidth = 0;
  s.sensorHeight = 0;
  if (link) {
    s.sensorWidth = link->width();
    s.sensorHeight = link->height();
    s.rois = link->rois();
    s.frameMax = link->results().maxTemperature;
    s.frameMin = link->results().minTemperature;
    VisibleAlignment& a = link->alignment();
    // The reference is to the link's own alignment, so a reset outlasts this copy. It comes before
    // the three reads so that they get the values left after it.
    ResetVisibleAlignmentIfOutOfRange(a.xOffset, a.yOffset, a.sizeDelta);
    s.dx = a.xOffset;
    s.dy = a.yOffset;
    s.dsize = a.sizeDelta;
    const LinkCounters& c = link->counters();
    s.keepAliveCount = c.keepAliveCount.load();
    s.aliveReplyCount = c.aliveReplyCount.load();
    s.lastAliveDigit = c.lastAliveDigit.load();
    s.framesCompleted = c.framesCompleted.load();
    s.framesDropped = c.framesDroppedIncomplete.load();
  } else {
    // Without a link (a unit filled by hand, or between relinks) the unit's
    // own record of the last frame stands in.
    s.rois = {};
    s.frameMax = unit.m_fMax;
    s.frameMin = unit.m_fMin;
  }
  // One bad side replaces both, so width and height are not mixed from the link and the unit. With
  // 640 x 0 from the link, 384 x 0 in the unit and a 384 x 288 image, the result is 384 x 288.
  if (s.sensorWidth <= 0 || s.sensorHeight <= 0) {
    s.sensorWidth = unit.m_nWidth > 0 ? unit.m_nWidth : s.thermal.cols;
    s.sensorHeight = unit.m_nHeight > 0 ? unit.m_nHeight : s.thermal.rows;
  }
}

namespace {

// Records of plain numbers without padding: equal bytes draw the same, a NaN
// included.
template <typename T, std::size_t N>
bool sameBytes(const std::array<T, N>& a, const std::array<T, N>& b) {
  return std::memcmp(a.data(), b.data(), sizeof(T) * N) == 0;
}

// The tuple holds references, so it must not outlive s. Float fields stay out: a NaN is unequal to
// itself, and one NaN would make two identical copies differ.
auto scalars(const CellSource& s) {
  return std::tie(s.camera, s.hasLink, s.frame, s.visibleNumber, s.dual, s.visibleWidth,
                  s.look.optionA, s.look.palette, s.look.optionM, s.look.optionLV,
                  s.look.autoRange, s.alarmLevel, s.eventRec,
                  s.alwaysRec, s.userRec, s.lightOn, s.watchdog, s.sensorWidth, s.sensorHeight,
                  s.dx, s.dy, s.dsize, s.keepAliveCount, s.aliveReplyCount, s.lastAliveDigit,
                  s.framesCompleted, s.framesDropped);
}

bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool sameDrawing(const CellSource& a, const CellSource& b) {
  // The scalars come first because a new frame number settles the answer before any array is
  // compared.
  return scalars(a) == scalars(b) && sameFloat(a.look.manualL, b.look.manualL) &&
         sameFloat(a.look.manualH, b.look.manualH) && sameFloat(a.frameMax, b.frameMax) &&
         sameFloat(a.frameMin, b.frameMin) && sameBytes(a.masks, b.masks) &&
         sameBytes(a.maskEnable, b.maskEnable) && sameBytes(a.rois, b.rois) &&
         sameBytes(a.roiMax, b.roiMax) && sameBytes(a.roiMin, b.roiMin) &&
         sameBytes(a.roiAvg, b.roiAvg) && sameBytes(a.roiMaxPos, b.roiMaxPos) &&
         sameBytes(a.roiMinPos, b.roiMinPos);
}

CellSource copyCellSource(CDlgLive& unit, int& displayMode) {
  CellSource s;
  const int mode = displayMode;
  applyLook(s, cellLookOf(unit, mode));
  // The dual flag is known only after this copy, so the mode can be set back only below. With mode
  // 1 and dual 0, this call copies the visible image and sets displayMode to 0; the next call
  // starts with 0 and leaves it out.
  copyCellFrame(unit, mode == 1 || mode == 2, s);
  // The mode the pass started with stays in the copy, so that the visible
  // image is still shown once.
  if ((mode == 1 || mode == 2) && s.dual == 0) displayMode = 0;
  return s;
}

// k is not checked and must be below kRoiSlots.
float roiValueByMode(const CellSource& source, int k) {
  switch (source.rois[k].MODE) {
    case 0:
      return source.roiMax[k];
    case 1:
      return source.roiMin[k];
    default:
      return source.roiAvg[k];
  }
}
