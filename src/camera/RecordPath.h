#pragma once

#include <QString>

// Paths of the record tree as the recorders and the event ring name them:
//   root + yyyymmdd/CAMn/{EVENT,ALWAYS,USER}/hhmmss
// The housekeeping makes each day's folders at the day change; a recorder
// makes those of its own segment when they are missing (makeSegmentFolder).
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

// Makes the folders between `root` (normalised) and the base name of `base`
// (a basePath under that root) that are missing. The root itself is never
// made: a record root that is not there (a volume not mounted yet, a share
// not reached) is waited for rather than made on the disk beneath it. True
// when the folder is there afterwards.
bool makeSegmentFolder(const QString& root, const QString& base);

}  // namespace recordpath
