#pragma once

#include <QFile>
#include <QString>
#include <string>

// A path as the C libraries under the recorder (OpenCV, libavformat) take it:
// in the file system's own encoding, as Qt opens files.
inline std::string nativePath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}
