#pragma once

#include <QString>

// The program folder holds the settings files, sounds and report template: the
// executable's folder, unless YRALUMET_HOME names another one (tests and the
// demo always set it, so nothing is written beside the executable).
namespace programfolder {

QString path();                         // without a trailing separator
QString file(const QString& name);      // path() + "/" + name

}  // namespace programfolder
