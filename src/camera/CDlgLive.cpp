#include "camera/CDlgLive.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include "camera/AviWriter.h"

#include "camera/CameraLink.h"
#include "camera/RoiSettingsFile.h"
#include "camera/ViewRecord.h"
#include "platform/IniFile.h"
#include "platform/IniSnapshot.h"

namespace {

// calloc can hand back fresh zero pages without writing them: a linked
// camera pays only for the part of the frame it uses.
int16_t* zeroedTenths(int pixels) {
  return static_cast<int16_t*>(std::calloc(static_cast<size_t>(pixels), sizeof(int16_t)));
}

struct FrameSize {
  int width;
  int height;
};

FrameSize frameSizeOf(int sensorType) {
  if (sensorType == 80) return {80, 60};
  if (sensorType == 160) return {160, 120};
  return {384, 288};
}

std::atomic<int> g_databaseTickMs{CDlgLive::kDatabaseTickMs};

}  // namespace

void CDlgLive::setDatabaseTickMs(int periodMs) { g_databaseTickMs = periodMs; }

std::shared_mutex& CDlgLive::UnitTableLock() {
  static std::shared_mutex lock;
  return lock;
}

CDlgLive::CDlgLive(int cameraIndex, QObject* parent)
    : QObject(parent), m_nCamIndex(cameraIndex), m_pTenths(nullptr, std::free) {
  // Also set by OnInitDialog; a unit that loads its ROI file before that
  // must not compare against a reference of 0.
  std::fill(std::begin(m_fDeltaRef), std::end(m_fDeltaRef), kNoReference);
  m_tickTimer.setSingleShot(true);
  m_tickTimer.setInterval(kTickMs);
  m_dbTimer.setInterval(g_databaseTickMs.load());
  connect(&m_tickTimer, &QTimer::timeout, this, [this] { OnTimer(0); });
  connect(&m_dbTimer, &QTimer::timeout, this, [this] { OnTimer(1); });
}

CDlgLive::~CDlgLive() {
  m_bTicking = false;
  m_tickTimer.stop();
  m_dbTimer.stop();
  // A mirror's worker reads this unit through the view's table: leave it
  // before anything goes.
  {
    std::unique_lock<std::shared_mutex> table(UnitTableLock());
    if (g_pViewRecord && m_nCamIndex >= 0 && m_nCamIndex < ViewRecord::kCameraCount &&
        g_pViewRecord->m_pLive[m_nCamIndex] == this)
      g_pViewRecord->m_pLive[m_nCamIndex] = nullptr;
  }
  // The windows that would grey the titles are going too.
  blockSignals(true);
  // Joins the worker before the link and the buffers it reads are released;
  // the writers and images then go with their owners.
  StopLink();
  // The popup resets this unit's popup fields as it goes: it must go while
  // they are still there.
  m_pPopup.reset();
}

int64_t CDlgLive::SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool CDlgLive::FrameIsStale(int64_t nowMs) const {
  const int64_t last = m_nLastFrameMs.load();
  return last != 0 && nowMs - last >= kStaleFrameMs;
}

void CDlgLive::setCellPictureMaker(std::shared_ptr<CellPictureMaker> maker) {
  std::lock_guard<std::mutex> hold(m_cellMakerLock);
  m_pCellMaker = std::move(maker);
}

std::shared_ptr<CellPictureMaker> CDlgLive::cellPictureMaker() const {
  std::lock_guard<std::mutex> hold(m_cellMakerLock);
  return m_pCellMaker;
}

void CDlgLive::OnInitDialog() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    std::fill(std::begin(m_fDeltaRef), std::end(m_fDeltaRef), kNoReference);
    std::fill(std::begin(m_bMaskEnable), std::end(m_bMaskEnable), 0);
  }
  m_bTicking = true;
  m_tickTimer.start();
  m_dbTimer.start();
}

void CDlgLive::Relink() {
  // The unit's worker reads the frame size on every pass: it changes only
  // once the worker has stopped.
  StopLink();
  const FrameSize size = frameSizeOf(m_nType);
  m_nWidth = size.width;
  m_nHeight = size.height;
  StartLink();
  LoadRoiSettings(g_pViewRecord ? g_pViewRecord->m_strRoiPath : QString());
  std::lock_guard<std::mutex> hold(m_lock);
  m_bDbSnapshotPending = 1;
  std::fill(std::begin(m_fRoiMax), std::end(m_fRoiMax), roistats::kNoResult);
  std::fill(std::begin(m_fRoiMin), std::end(m_fRoiMin), roistats::kNoResult);
  std::fill(std::begin(m_fRoiAvg), std::end(m_fRoiAvg), roistats::kNoResult);
  std::fill(std::begin(m_bRoiResult), std::end(m_bRoiResult), false);
}

void CDlgLive::StartLink() {
  if (m_nWidth <= 0 || m_nHeight <= 0) {
    const FrameSize size = frameSizeOf(m_nType);
    m_nWidth = size.width;
    m_nHeight = size.height;
  }
  auto link = std::make_unique<CameraLink>(this, &m_lock, m_nCamIndex);
  link->Initialize(m_nWidth, m_nHeight);
  // The link keeps the geometry it accepts; the unit's images follow it.
  m_nWidth = link->width();
  m_nHeight = link->height();

  if (!m_bCopy) {
    link->Connect(m_strIP, m_nPort);
    link->SetEmissivityTransmission(m_fEmissivity, m_fTransmission);
  } else {
    int source = -1;
    if (g_pViewRecord) {
      for (int k = 0; k < m_nCamIndex && k < ViewRecord::kCameraCount; ++k) {
        const CDlgLive* other = g_pViewRecord->m_pLive[k];
        if (other && other->m_strIP == m_strIP) {
          source = k;
          break;
        }
      }
    }
    if (source >= 0)
      m_nCopySource = source;
    else
      m_bCopy = 0;  // linked as an ordinary camera by the next relink
  }

  // Made outside the lock, swapped in under it.
  const int pixels = m_nWidth * m_nHeight;
  std::unique_ptr<int16_t[], void (*)(void*)> tenths(zeroedTenths(pixels), std::free);
  if (!tenths) throw std::bad_alloc();
  cv::Mat thermal = cv::Mat::zeros(m_nHeight, m_nWidth, CV_8UC1);
  cv::Mat mask = cv::Mat::zeros(m_nHeight, m_nWidth, CV_8UC1);
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_pLink = link.release();
    m_pTenths.swap(tenths);
    m_matThermal = thermal;
    m_matMask = mask;
    m_bManualPending = 1;
    m_nLinkFramesSeen = 0;
    m_nMirrorSourceFrames = 0;
    m_nLastFrameMs = 0;
  }
  m_worker.start("cam " + std::to_string(m_nCamIndex) + " unit", [this] { LiveThreadProc(); });
}

void CDlgLive::StopLink() {
  // Without the lock, so that a pass under way finishes first.
  m_worker.stop();
  if (!m_pLink) return;

  std::unique_ptr<CameraLink> link;
  std::unique_ptr<AviWriter> writers[3];
  std::unique_ptr<int16_t[], void (*)(void*)> tenths(nullptr, std::free);
  std::vector<uint8_t> jpeg;
  cv::Mat thermal, mask, visible, jpegView;
  {
    // A mirror copies from this unit's link under this lock: once the
    // pointer is null here, no mirror can reach the link any more.
    std::lock_guard<std::mutex> hold(m_lock);
    link.reset(m_pLink);
    m_pLink = nullptr;
    m_bEventRec = 0;
    writers[0].swap(m_pEventWriter);
    m_nEventSegCnt = 0;
    m_bAlwaysRec = 0;
    writers[1].swap(m_pAlwaysWriter);
    m_nAlwaysSegCnt = 0;
    m_bUserRec = 0;
    writers[2].swap(m_pUserWriter);
    m_nUserSegCnt = 0;
    // What only a linked camera needs goes with the link.
    tenths.swap(m_pTenths);
    jpeg.swap(m_jpegBuffer);
    std::swap(thermal, m_matThermal);
    std::swap(mask, m_matMask);
    std::swap(visible, m_matVisible);
    std::swap(jpegView, m_matJpeg);
  }
  // Closed in the order EVENT, ALWAYS, USER.
  for (auto& writer : writers) writer.reset();
  link->Stop();
  link.reset();
  m_bConnected = 0;
  EmitGreyTitles();
}

void CDlgLive::EmitGreyTitles() {
  if (m_nMainCell != -1 || m_nSubCell != -1) emit cellTitlesGrey(m_nMainCell, m_nSubCell);
}

void CDlgLive::OnCameraEvent(int code, int value) {
  OnFrameAlive();
  if (code == cameraevent::kLight) m_bLightState = value;
}

void CDlgLive::OnFrameAlive() {
  m_nWatchdog = 0;
  m_bConnected = 1;
}

void CDlgLive::LoadRoiSettings(const QString& roiPath, RoiSetting (&rois)[kRoiSlots]) {
  // The Link command relinks every camera in one go: one parse of the file.
  const std::shared_ptr<const IniFile> ini = iniSnapshot(roiPath);
  std::lock_guard<std::mutex> hold(m_lock);
  m_nRoiCnt = roifile::LoadRoiSection(*ini, m_nCamIndex, m_nWidth, m_nHeight, rois, m_fDeltaRef,
                                      m_Mask, m_bMaskEnable);
  m_nMaskCnt = roifile::CompactMasks(m_Mask, m_bMaskEnable);
}

void CDlgLive::LoadRoiSettings(const QString& roiPath) {
  if (!m_pLink) return;
  const std::shared_ptr<const IniFile> ini = iniSnapshot(roiPath);
  std::lock_guard<std::mutex> hold(m_lock);
  RoiSetting rois[kRoiSlots];
  std::copy(m_pLink->rois().begin(), m_pLink->rois().end(), rois);
  m_nRoiCnt = roifile::LoadRoiSection(*ini, m_nCamIndex, m_nWidth, m_nHeight, rois, m_fDeltaRef,
                                      m_Mask, m_bMaskEnable);
  m_nMaskCnt = roifile::CompactMasks(m_Mask, m_bMaskEnable);
  std::copy(std::begin(rois), std::end(rois), m_pLink->rois().begin());
}
