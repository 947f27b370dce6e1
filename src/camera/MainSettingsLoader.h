#pragma once

#include <QString>

class ViewRecord;

// Reads the main settings file ("YRALumet.ini") into the view record and the
// camera units it points to (null units are skipped). The file is read once;
// a missing or unreadable file reads as one without keys.
//
// A key that is absent or empty leaves its field as it is, except the group
// names and each camera's IP, PORT, TYPE and POS, which return to their
// missing values. Presence keys (NUVAT, LANG) only ever switch on.
//
// UI thread. Each unit's fields change under that unit's lock, so a reload may
// run while a unit's worker is still running.
void LoadMainSettings(ViewRecord& view, const QString& path);
