/*
 * Takes one snapshot of the counts, tables and references under the camera lock, then writes it to
 * two files after the lock is released, so slow disk access does not hold up the worker.
 */
#include "monitor/SaveRoiTables.h"

#include <algorithm>
#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/RoiSettingsFile.h"
#include "platform/IniFile.h"
#include "platform/IniUpdate.h"

bool SaveRoiTables(CDlgLive& unit, const QString& iniPath, const QString& roiPath) {
  if (!unit.m_pLink) return false;
  RoiSetting rois[kRoiSlots];
  MaskRect masks[kMaskSlots];
  int maskEnable[kMaskSlots];
  float references[kRoiSlots];
  int roiCount = 0, maskCount = 0;
  {
    // Everything is copied in a single hold: with two holds, a change in between could pair an old
    // count with a new table.
    std::lock_guard<std::mutex> hold(unit.m_lock);
    std::copy(unit.m_pLink->rois().begin(), unit.m_pLink->rois().end(), rois);
    std::copy(std::begin(unit.m_Mask), std::end(unit.m_Mask), masks);
    std::copy(std::begin(unit.m_bMaskEnable), std::end(unit.m_bMaskEnable), maskEnable);
    std::copy(std::begin(unit.m_fDeltaRef), std::end(unit.m_fDeltaRef), references);
    roiCount = unit.m_nRoiCnt;
    maskCount = unit.m_nMaskCnt;
  }
  const QString section = roifile::sectionName(unit.m_nCamIndex);
  // The result is stored instead of returned at once, so the ROI file is still attempted when this
  // update fails. A false result can therefore mean that one of the two files was written.
  const bool counts = updateIniFile(iniPath, [&](IniFile& ini) {
    ini.setValue(section, u"ROICNT", QString::number(roiCount));
    ini.setValue(section, u"MASKCNT", QString::number(maskCount));
  });
  const bool tables = updateIniFile(roiPath, [&](IniFile& roi) {
    roifile::SaveRoiSection(roi, unit.m_nCamIndex, rois, masks, maskEnable);
    // Deleting an ROI moves the references after it along with the ROIs, so
    // the file keeps each reference with its ROI.
    roifile::SaveDeltaReferences(roi, unit.m_nCamIndex, references);
  });
  return counts && tables;
}
