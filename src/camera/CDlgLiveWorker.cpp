// The unit worker's pass: mirror copy, images, ROI statistics, alarm
// decision, alarm actions and recordings.
#include <algorithm>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <optional>

#include "camera/AlarmOutputs.h"
#include "camera/AlarmScan.h"
#include "camera/AviWriter.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/JpegSize.h"
#include "camera/ViewRecord.h"
#include "platform/UiHandoff.h"

void CDlgLive::LiveThreadProc() {
  RunPass();
  MakeCellPictures();
}

void CDlgLive::MakeCellPictures() {
  if (const std::shared_ptr<CellPictureMaker> maker = cellPictureMaker())
    maker->MakeCellPictures(*this);
}

void CDlgLive::NoteFrame(uint64_t linkFrames) {
  if (linkFrames == m_nLinkFramesSeen) return;
  m_nLinkFramesSeen = linkFrames;
  ++m_nFrameNumber;
  m_nLastFrameMs = SteadyNowMs();
}

void CDlgLive::RunPass() {
  std::unique_lock<std::mutex> own(m_lock, std::defer_lock);
  // A mirror with nothing to copy (source unlinked or of another size) ends
  // here: its own link holds at best an old frame, which must not be
  // counted or recorded again.
  if (m_bCopy && !CopyFromMirrorSource(own)) return;
  if (!own.owns_lock()) own.lock();

  CameraLink* link = m_pLink;
  if (!link || !link->rawMap() || link->results().minX == -1) return;

  const int width = link->width(), height = link->height();
  m_matThermal.create(height, width, CV_8UC1);
  std::memcpy(m_matThermal.data, link->image8(), static_cast<size_t>(width) * height);
  NoteFrame(m_bCopy ? m_nMirrorSourceFrames : link->counters().framesProcessed.load());
  if (link->visibleReady()) DecodeVisible(*link);

  ComputeRoiStatistics();
  int roi = m_nAlarmRoi;
  float temperature = m_fAlarmTemp;
  const int result = CheckAlarmAndRecordEvent(roi, temperature);
  m_nAlarmRoi = roi;
  m_fAlarmTemp = temperature;
  ApplyAlarmState(result);
  RunRecorders();
}

bool CDlgLive::CopyFromMirrorSource(std::unique_lock<std::mutex>& own) {
  // Shared with other readers; a unit's destructor waits for it, so the
  // source cannot vanish while it is copied from.
  std::shared_lock<std::shared_mutex> table(UnitTableLock());
  CDlgLive* source = nullptr;
  if (g_pViewRecord && m_nCopySource >= 0 && m_nCopySource < ViewRecord::kCameraCount)
    source = g_pViewRecord->m_pLive[m_nCopySource];
  if (!source || source == this) return false;
  // Source first, then our own: a source always has the lower index, so two
  // workers never take the locks in opposite orders.
  std::lock_guard<std::mutex> sourceHold(source->m_lock);
  own.lock();
  // The source's StopLink clears this pointer under the source's lock.
  if (!source->m_pLink || !m_pLink) return false;
  if (!m_pLink->MirrorFrom(*source->m_pLink)) return false;
  m_nMirrorSourceFrames = source->m_pLink->counters().framesProcessed.load();
  m_bConnected = source->m_bConnected.load();
  m_bDual = source->m_bDual;
  m_nWatchdog = source->m_nWatchdog.load();
  return true;
}

void CDlgLive::DecodeVisible(const CameraLink& link) {
  const int bytes = link.visibleOutputBytes();
  if (bytes <= 0) return;
  // Each completed image is taken once: the ready flag stays set until the
  // next datagram, and the passes between would decode the same stream again.
  if (link.visibleImageNumber() == m_nVisibleDecoded) return;
  m_nVisibleDecoded = link.visibleImageNumber();
  // The decoder allocates what the header declares before reading a scan.
  const std::optional<JpegSize> size = ReadJpegSize(link.visibleOutput(), size_t(bytes));
  if (!size || size->width < 1 || size->height < 1 || size->width > kMaxVisibleSide ||
      size->height > kMaxVisibleSide)
    return;
  // Made once per link, at the first visible frame; cameras without one
  // never pay for it.
  if (m_jpegBuffer.capacity() < static_cast<size_t>(std::max(bytes, kJpegBytes)))
    m_jpegBuffer.reserve(static_cast<size_t>(std::max(bytes, kJpegBytes)));
  m_jpegBuffer.assign(link.visibleOutput(), link.visibleOutput() + bytes);
  m_matJpeg = cv::Mat(1, bytes, CV_8UC1, m_jpegBuffer.data());
  cv::Mat decoded;
  try {
    decoded = cv::imdecode(m_matJpeg, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    return;  // a broken picture leaves the last one
  }
  if (decoded.empty()) return;
  // Same size: copied into the existing image; another size remakes it.
  decoded.copyTo(m_matVisible);
}

void CDlgLive::ComputeRoiStatistics() {
  CameraLink* link = m_pLink;
  if (!link || !link->rawMap()) return;
  link->ComputeTemperatureMapLocked();
  const float* map = link->temperatureMap();
  const int width = link->width(), height = link->height();
  m_fMax = link->results().maxTemperature;
  m_fMin = link->results().minTemperature;

  m_matMask.create(height, width, CV_8UC1);
  roistats::BuildMaskImage(m_matMask, m_Mask, m_bMaskEnable);
  const auto& rois = link->rois();
  for (int k = 0; k < kRoiSlots; ++k) {
    if (rois[k].ENABLE == 0) continue;
    roistats::RoiResult r;
    r.maxPos = m_ptRoiMax[k];
    r.minPos = m_ptRoiMin[k];
    m_bRoiResult[k] = roistats::ComputeRoi(map, width, height, m_matMask.data, rois[k], r);
    m_fRoiMax[k] = r.maximum;
    m_fRoiMin[k] = r.minimum;
    m_fRoiAvg[k] = r.average;
    m_ptRoiMax[k] = r.maxPos;
    m_ptRoiMin[k] = r.minPos;
  }
  if (m_pTenths) roistats::EncodeTenths(map, static_cast<size_t>(width) * height, m_pTenths.get());
}

void CDlgLive::ResetAlarmDecision() {
  m_bEventCaptured = 0;
  m_nAlarmDelayCnt = 0;
  m_nEventSegCnt = 0;
  m_bEventRec = 0;
  m_pEventWriter.reset();
}

int CDlgLive::CheckAlarmAndRecordEvent(int& roi, float& temperature) {
  const ViewRecord* view = g_pViewRecord;
  if (!view || !view->m_bInspection) {
    ResetAlarmDecision();
    m_nAlarmLevel = 0;
    return 0;
  }
  alarmscan::Input in;
  RoiSetting noLink[kRoiSlots];  // all disabled
  in.rois = m_pLink ? m_pLink->rois().data() : noLink;
  in.maxima = m_fRoiMax;
  in.minima = m_fRoiMin;
  in.averages = m_fRoiAvg;
  in.counted = m_bRoiResult;
  in.references = m_fDeltaRef;
  in.allowance = m_fDeltaAllow;
  in.deltaUse = view->m_bDeltaUse != 0;
  in.flameMode = m_nFlame;
  in.flameOn = m_pLink && m_pLink->flameInput().flame != 0;
  const alarmscan::Result r = alarmscan::Scan(in);
  if (r.named) {
    roi = r.roi;
    temperature = r.temperature;
  }
  m_nAlarmLevel = r.level;
  if (r.level == 0) {
    ResetAlarmDecision();
    return 0;
  }
  const int limit = alarmscan::DelayLimit(view->m_nDelay);
  // Stops one past the limit: an alarm that lasts for years must not wrap.
  if (m_nAlarmDelayCnt <= limit) ++m_nAlarmDelayCnt;
  if (m_nAlarmDelayCnt <= limit) return 0;
  if (m_pRecorder) {
    try {
      m_pRecorder->RecordEvent(*this, r.level);
    } catch (...) {
      // A recording that cannot be written is skipped; the alarm stands.
    }
  }
  return 1;
}

void CDlgLive::ApplyAlarmState(int result) {
  const bool active = result >= 1;
  const ViewRecord* view = g_pViewRecord;
  const bool autoLight = view && view->m_bLight != 0;
  const int checkerValue = m_nCamIndex + kCheckerBase;
  m_bAlarmActive = active ? 1 : 0;
  // Sends belong to the UI thread; the unit is the context, so a request
  // still queued when the unit goes is dropped with it. Requests run in the
  // order the passes made them.
  if (active == (m_bCheckerIdle != 0)) {
    m_bCheckerIdle = active ? 0 : 1;
    postToUi(this, [checkerValue, active] {
      if (g_pViewRecord && g_pViewRecord->m_pAlarmOutputs)
        g_pViewRecord->m_pAlarmOutputs->SendCheckerSwitch(checkerValue, active);
    });
  }
  if (autoLight && active == (m_bLightState == 0)) {
    // The state follows at once, also when there is no socket to send on.
    m_bLightState = active ? 1 : 0;
    postToUi(this, [this, active] {
      if (m_pLink) m_pLink->SendCommand(active ? CameraLink::kLightOn : CameraLink::kLightOff);
    });
  }
}

void CDlgLive::RunRecorders() {
  if (!m_pRecorder) return;
  try {
    if (!m_bCopy) m_pRecorder->RecordAlways(*this);
  } catch (...) {
    // Skipped; the next pass tries again.
  }
  try {
    m_pRecorder->RecordUser(*this);
  } catch (...) {
  }
}
