#pragma once

#include <QString>

// What one load run links: `cameras` cameras of one sensor type on `address`,
// camera i on port basePort + i, each with a few enabled ROIs.
struct LoadSettings {
  int cameras = 200;
  int type = 160;  // 80, 160 or 384
  int basePort = 45300;
  QString address = QStringLiteral("127.0.0.2");
  int roisPerCamera = 4;
  // Cameras 0 to alarmingCameras - 1 have warning and danger levels the
  // stand-in's hot spot crosses, so they alarm; the others have levels above
  // anything it shows. Negative: every camera alarms.
  int alarmingCameras = -1;
};

// Writes the main settings file (YRALumet.ini) and the ROI file
// (YRALumetRoi.ini) into the program folder `home`. False, with `error`
// set, when a file cannot be written.
bool writeLoadSettings(const QString& home, const LoadSettings& settings, QString* error);

// The first port of the run that cannot be bound ("address:port"), empty when
// all are free: the engine's three per camera on `linkAddress` and the
// stand-in's command port on its own address.
QString firstBusyPort(const LoadSettings& settings, const QString& linkAddress);
