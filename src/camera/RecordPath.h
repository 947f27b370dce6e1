#pragma once

#include <QString>

// Paths of the record tree as the recorders and the event ring name them:
//   root + yyyymmdd/CAMn/{EVENT,ALWAYS,USER}/hhmmss
// The folders are made by the record tree housekeeping, never here.
namespace recordpath {

inline const QString kEventFolder = QStringLiteral("EVENT");
inline const QString kAlwaysFolder = QStringLiteral("ALWAYS");
inline const QString kUserFolder = QStringLiteral("USER");

// The root as a plain prefix: ends with "/". An empty root stays empty (it
// would otherwise become "/").
QString normalisedRoot(const QString& root);

// Base path of a recording, without extension. `root` must already be
// normalised; the folder carries camera index + 1.
QString basePath(const QString& root, const QString& date, int cameraIndex, const QString& kind,
                 const QString& baseName);

}  // namespace recordpath
