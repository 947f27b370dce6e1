#pragma once

#include <QString>

class CDlgLive;

// Saves a camera's ROI and mask tables as they are in memory: ROICNT and
// MASKCNT in its section of the main settings file, then all 20 ROI slots
// and 10 masks in its section of the ROI file, whatever the counts. The
// tables are copied under the camera lock and written outside it.
// Nothing is written while the unit has no link. UI thread. False when there
// was nothing to save or a file could not be written.
bool SaveRoiTables(CDlgLive& unit, const QString& iniPath, const QString& roiPath);
