#include "camera/CDlgLive.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <opencv2/videoio.hpp>

#include "camera/RoiSettingsFile.h"
#include "platform/IniFile.h"

namespace {

// calloc can hand back fresh zero pages without writing them, so idle units
// cost little memory until frames arrive.
int16_t* zeroedTenths() {
  return static_cast<int16_t*>(std::calloc(CDlgLive::kTenthsCapacity, sizeof(int16_t)));
}

}  // namespace

CDlgLive::CDlgLive(int cameraIndex, QObject* parent)
    : QObject(parent), m_nCamIndex(cameraIndex), m_pTenths(zeroedTenths(), std::free) {
  if (!m_pTenths) throw std::bad_alloc();
  // Also set when the unit starts; a unit that loads its ROI file before that
  // must not compare against a reference of 0.
  std::fill(std::begin(m_fDeltaRef), std::end(m_fDeltaRef), kNoReference);
}

// The link, the worker and the writers are released by the unit's stop and
// destroy handling, which runs before the unit is deleted.
CDlgLive::~CDlgLive() = default;

void CDlgLive::LoadRoiSettings(const QString& roiPath, RoiSetting (&rois)[kRoiSlots]) {
  const IniFile ini(roiPath);
  std::lock_guard<std::mutex> hold(m_lock);
  m_nRoiCnt = roifile::LoadRoiSection(ini, m_nCamIndex, m_nWidth, m_nHeight, rois, m_fDeltaRef,
                                      m_Mask, m_bMaskEnable);
}
