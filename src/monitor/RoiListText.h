#pragma once

#include <QStringList>

#include "camera/RoiSetting.h"

// The texts of one row of the set-up window's ROI list, in column order
// "#", "Position", "Check", "Lv1", "Lv2", "ΔT". A disabled ROI shows only its
// number (the other five are empty); the ΔT column shows the ROI's
// reference while `deltaUse` is set, else "-".
QStringList RoiListRow(int slot, const RoiSetting& roi, float deltaReference, bool deltaUse);
