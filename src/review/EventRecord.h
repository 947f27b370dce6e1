#pragma once

#include <QString>

// One listed event of the review: a copy of one event-ring section. A fresh
// record is what a slot holds before the ring fills it.
struct EventRecord {
  int CAM = 0;  // 0-based camera index; -1 when the ring entry has none
  QString NAME = QStringLiteral("UNKNOWN");
  QString DATE;   // day folder, yyyymmdd
  QString TIME;   // base name of the recording, hhmmss
  QString PATH;   // recording without extension
  QString LABEL;  // list text "DATE_TIME_CamN"
  int ROI = 0;    // 0-based ROI that raised the event
  float TEMP = 0.0f;  // degrees C
};
