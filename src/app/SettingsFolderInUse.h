#pragma once

#include <QString>

// What a second copy of the program on a settings folder already in use
// tells before it ends: a line in the log, and a box when it has a display.
namespace settingsfolderinuse {

// The box's text in the settings' language (0 English, else Korean).
QString text(int language, const QString& folder);
// The log line, and the box on a display (waits for its OK). The language
// is read from the folder's settings file, which is left as it is.
void tell(const QString& folder);

}  // namespace settingsfolderinuse
