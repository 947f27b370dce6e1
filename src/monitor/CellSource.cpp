#include "monitor/CellSource.h"

#include <algorithm>
#include <mutex>

#include "camera/CameraLink.h"
#include "camera/FuseVisibleEdges.h"

CellSource copyCellSource(CDlgLive& unit, int& displayMode) {
  CellSource s;
  s.camera = unit.m_nCamIndex;
  std::lock_guard<std::mutex> hold(unit.m_lock);
  s.optionA = displayMode;
  if ((displayMode == 1 || displayMode == 2) && unit.m_bDual == 0) displayMode = 0;
  const bool wantVisible = (s.optionA == 1 || s.optionA == 2) && !unit.m_matVisible.empty();

  unit.m_matThermal.copyTo(s.thermal);
  if (wantVisible) unit.m_matVisible.copyTo(s.visible);
  s.visibleWidth = unit.m_matVisible.cols;

  s.palette = unit.m_nOptionP;
  s.optionM = unit.m_nOptionM;
  s.optionLV = unit.m_nOptionLV;
  s.autoRange = unit.m_bAuto;
  s.manualL = unit.m_fManualL;
  s.manualH = unit.m_fManualH;
  s.alarmLevel = unit.m_nAlarmLevel.load();
  s.eventRec = unit.m_bEventRec != 0;
  s.alwaysRec = unit.m_bAlwaysRec != 0;
  s.userRec = unit.m_bUserRec != 0;
  s.lightOn = unit.m_bLightState.load() != 0;
  s.watchdog = unit.m_nWatchdog.load();

  std::copy(std::begin(unit.m_Mask), std::end(unit.m_Mask), s.masks.begin());
  std::copy(std::begin(unit.m_bMaskEnable), std::end(unit.m_bMaskEnable), s.maskEnable.begin());
  std::copy(std::begin(unit.m_fRoiMax), std::end(unit.m_fRoiMax), s.roiMax.begin());
  std::copy(std::begin(unit.m_fRoiMin), std::end(unit.m_fRoiMin), s.roiMin.begin());
  std::copy(std::begin(unit.m_fRoiAvg), std::end(unit.m_fRoiAvg), s.roiAvg.begin());
  std::copy(std::begin(unit.m_ptRoiMax), std::end(unit.m_ptRoiMax), s.roiMaxPos.begin());
  std::copy(std::begin(unit.m_ptRoiMin), std::end(unit.m_ptRoiMin), s.roiMinPos.begin());

  CameraLink* link = unit.m_pLink;
  s.hasLink = link != nullptr;
  if (link) {
    s.sensorWidth = link->width();
    s.sensorHeight = link->height();
    s.rois = link->rois();
    s.frameMax = link->results().maxTemperature;
    s.frameMin = link->results().minTemperature;
    VisibleAlignment& a = link->alignment();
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
    s.frameMax = unit.m_fMax;
    s.frameMin = unit.m_fMin;
  }
  if (s.sensorWidth <= 0 || s.sensorHeight <= 0) {
    s.sensorWidth = unit.m_nWidth > 0 ? unit.m_nWidth : s.thermal.cols;
    s.sensorHeight = unit.m_nHeight > 0 ? unit.m_nHeight : s.thermal.rows;
  }
  return s;
}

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
