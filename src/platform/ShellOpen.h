#pragma once

#include <QString>

// Opens a sibling file the way the desktop's "open" verb does: an executable
// file is started as a program in its own folder, any other file goes to the
// desktop's handler for its type. A missing file opens nothing; returns
// whether something was started. UI thread.
bool shellOpen(const QString& path);
