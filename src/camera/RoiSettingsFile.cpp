/*
 * Carries one camera's ROI slots, masks and delta references between plain arrays and its section
 * of an IniFile. Loading overwrites only what the section names, so the arrays must hold usable
 * values beforehand; corners are fitted to the frame on the way in, while saving writes them as
 * they stand. Masks keep the file's slot order until CompactMasks is run on the loaded arrays. The
 * references are loaded together with the ROIs but saved by their own function, so SaveRoiSection
 * leaves the DELTA keys alone.
 */
#include "camera/RoiSettingsFile.h"

#include <algorithm>

#include "platform/IniFile.h"
#include "platform/TextNumber.h"

namespace roifile {
namespace {

QString slotKey(const char* name, int slot) {
  return QString::fromLatin1(name) + QString::number(slot);
}

// Present keys only: a missing or empty value leaves the field alone.
bool readInt(const IniFile& ini, const QString& section, const QString& key, int32_t& field) {
  const QString v = ini.value(section, key);
  if (v.isEmpty()) return false;
  field = textnum::toInt(v);
  return true;
}

void readFloat(const IniFile& ini, const QString& section, const QString& key, float& field) {
  const QString v = ini.value(section, key);
  if (!v.isEmpty()) field = static_cast<float>(textnum::toDouble(v));
}

QString decimal(float v) { return textnum::fixed(v, 1); }

}  // namespace

QString sectionName(int cameraIndex) { return QStringLiteral("CAM%1").arg(cameraIndex); }

int LoadRoiSection(const IniFile& ini, int cameraIndex, int width, int height,
                   RoiSetting (&rois)[kRoiSlots], float (&delta)[kRoiSlots],
                   MaskRect (&masks)[kMaskSlots], int (&maskEnable)[kMaskSlots]) {
  const QString section = sectionName(cameraIndex);
  int enabled = 0;
  for (int k = 0; k < kRoiSlots; ++k) {
    RoiSetting& r = rois[k];
    // A slot that was already enabled in the array is not counted when its key is absent: readInt
    // returns false and the field keeps its value.
    if (readInt(ini, section, slotKey("ENABLE_", k), r.ENABLE) && r.ENABLE != 0) ++enabled;
    readInt(ini, section, slotKey("MODE_", k), r.MODE);
    readFloat(ini, section, slotKey("LV1_", k), r.LV1);
    readFloat(ini, section, slotKey("LV2_", k), r.LV2);
    // Clamped only when the key was read, so an unnamed corner keeps its default -1 instead of
    // becoming 0. At width 384 a stored 400 gives SX 383 but EX 384.
    if (readInt(ini, section, slotKey("SX_", k), r.SX)) r.SX = clampStartCorner(r.SX, width);
    if (readInt(ini, section, slotKey("SY_", k), r.SY)) r.SY = clampStartCorner(r.SY, height);
    if (readInt(ini, section, slotKey("EX_", k), r.EX)) r.EX = clampEndCorner(r.EX, width);
    if (readInt(ini, section, slotKey("EY_", k), r.EY)) r.EY = clampEndCorner(r.EY, height);
    readFloat(ini, section, slotKey("DELTA_", k), delta[k]);
  }
  for (int m = 0; m < kMaskSlots; ++m) {
    const QString v = ini.value(section, slotKey("MASK_", m));
    if (v.isEmpty()) continue;
    const QStringList parts = v.split(u',');
    // A short entry is filled up with zeros: "1,10,20" enables the mask with left 10, top 20,
    // right 0 and bottom 0.
    auto field = [&parts](int i) { return i < parts.size() ? textnum::toInt(parts[i]) : 0; };
    maskEnable[m] = field(0);
    masks[m].left = holdNearFrame(field(1), width);
    masks[m].top = holdNearFrame(field(2), height);
    masks[m].right = holdNearFrame(field(3), width);
    masks[m].bottom = holdNearFrame(field(4), height);
  }
  return enabled;
}

int CompactMasks(MaskRect (&masks)[kMaskSlots], int (&maskEnable)[kMaskSlots]) {
  MaskRect ordered[kMaskSlots];
  int enable[kMaskSlots] = {};
  int next = 0;
  // Each slot matches exactly one of the two passes, so every mask is placed once and the order
  // within each group holds. Enables 0,1,0,2 followed by zeros become 1,2,0,0, with the masks of
  // slots 1, 3, 0 and 2.
  for (const bool enabled : {true, false}) {
    for (int m = 0; m < kMaskSlots; ++m) {
      if ((maskEnable[m] != 0) != enabled) continue;
      ordered[next] = masks[m];
      enable[next] = maskEnable[m];
      ++next;
    }
  }
  const int count = static_cast<int>(
      std::count_if(std::begin(enable), std::end(enable), [](int e) { return e != 0; }));
  // Copied back only now, since moving masks in place would overwrite slots not yet read.
  std::copy(std::begin(ordered), std::end(ordered), masks);
  std::copy(std::begin(enable), std::end(enable), maskEnable);
  return count;
}

void SaveRoiSection(IniFile& ini, int cameraIndex, const RoiSetting (&rois)[kRoiSlots],
                    const MaskRect (&masks)[kMaskSlots], const int (&maskEnable)[kMaskSlots]) {
  const QString section = sectionName(cameraIndex);
  for (int k = 0; k < kRoiSlots; ++k) {
    const RoiSetting& r = rois[k];
    ini.setValue(section, slotKey("ENABLE_", k), QString::number(r.ENABLE));
    ini.setValue(section, slotKey("MODE_", k), QString::number(r.MODE));
    ini.setValue(section, slotKey("LV1_", k), decimal(r.LV1));
    ini.setValue(section, slotKey("LV2_", k), decimal(r.LV2));
    ini.setValue(section, slotKey("SX_", k), QString::number(r.SX));
    ini.setValue(section, slotKey("SY_", k), QString::number(r.SY));
    ini.setValue(section, slotKey("EX_", k), QString::number(r.EX));
    ini.setValue(section, slotKey("EY_", k), QString::number(r.EY));
    // Each mask follows the ROI of its number, as the files have always
    // been laid out.
    if (k >= kMaskSlots) continue;
    // Masks are written inside the ROI loop, so all of them reach the file only while kMaskSlots
    // does not exceed kRoiSlots.
    const MaskRect& m = masks[k];
    ini.setValue(section, slotKey("MASK_", k),
                 QStringLiteral("%1,%2,%3,%4,%5")
                     .arg(maskEnable[k])
                     .arg(m.left)
                     .arg(m.top)
                     .arg(m.right)
                     .arg(m.bottom));
  }
}

void SaveDeltaReferences(IniFile& ini, int cameraIndex, const float (&delta)[kRoiSlots]) {
  const QString section = sectionName(cameraIndex);
  for (int k = 0; k < kRoiSlots; ++k)
    ini.setValue(section, slotKey("DELTA_", k), decimal(delta[k]));
}

}  // namespace roifile
