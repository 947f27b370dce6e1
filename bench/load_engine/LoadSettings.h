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
};

// Writes the main settings file (YRALumet.ini) and the ROI file
// (YRALumetRoi.ini) into the program folder `home`. False, with `error`
// set, when a file cannot be written.
bool writeLoadSettings(const QString& home, const LoadSettings& settings, QString* error);
