#pragma once

#include <QString>

#include "camera/MaskRect.h"
#include "camera/RoiSetting.h"

class IniFile;

// The ROI settings file ("YRALumetRoi.ini"): one section "CAM<index>" per
// camera with, per ROI slot k, ENABLE_k, MODE_k, LV1_k, LV2_k, SX_k, SY_k,
// EX_k, EY_k, DELTA_k and, per mask slot m, MASK_m = "enable,left,top,right,bottom".
namespace roifile {

QString sectionName(int cameraIndex);  // "CAM<index>"

// Reads one camera's section. Only keys that are present change a field, so
// `rois` should hold a new link's defaults and `delta`/`masks` keep whatever
// the file does not name. Corners are clamped to the width x height frame so
// that no statistic reads outside it: start corners to the last pixel, end
// corners (exclusive) to the size. Returns the number of ENABLE keys read
// with a non-zero value.
int LoadRoiSection(const IniFile& ini, int cameraIndex, int width, int height,
                   RoiSetting (&rois)[kRoiSlots], float (&delta)[kRoiSlots],
                   MaskRect (&masks)[kMaskSlots], int (&maskEnable)[kMaskSlots]);

// Moves the enabled masks, in their order, to the first slots and the
// disabled ones, in theirs, after them; returns the number enabled. The
// editor keeps the masks in use in slots 0 .. count - 1, while every enabled
// mask takes effect and is drawn: a file whose MASKCNT or slot order says
// otherwise would leave masks that the editor can neither select nor keep.
int CompactMasks(MaskRect (&masks)[kMaskSlots], int (&maskEnable)[kMaskSlots]);

// Writes all 20 ROI slots and all 10 masks of a camera (what the ROI editor
// saves), whatever the counts. Callers change the file through
// updateIniFile (platform/IniUpdate.h), which hands them the file as it is at
// that moment and saves it: `updateIniFile(path, [&](IniFile& ini) {
// SaveRoiSection(ini, ...); })`, false when it could not be saved.
void SaveRoiSection(IniFile& ini, int cameraIndex, const RoiSetting (&rois)[kRoiSlots],
                    const MaskRect (&masks)[kMaskSlots], const int (&maskEnable)[kMaskSlots]);

// Writes the 20 ΔT references of a camera, through updateIniFile like the above.
void SaveDeltaReferences(IniFile& ini, int cameraIndex, const float (&delta)[kRoiSlots]);

}  // namespace roifile
