#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The record tree under the data root:
//   root / yyyymmdd / CAMn / {ALWAYS, EVENT, USER} / recordings
// Housekeeping only ever enters folders of exactly this shape (names compared
// with case), never follows a symbolic link, never removes the root itself and
// never touches anything but the tree. Failures (a file open elsewhere, no
// permission) are passed over silently. The calls run on the information
// panel's housekeeping worker (never on the user-interface thread: a walk over
// months of history takes seconds); recorders may be writing into spared day
// folders meanwhile.
namespace recordtree {

// Asked between folders: false abandons the walk there (the program is
// stopping). What was done so far stays done.
using KeepGoing = std::function<bool()>;
inline bool always() { return true; }

inline constexpr int kCameraCount = 200;

inline const QString kAlways = QStringLiteral("ALWAYS");
inline const QString kEvent = QStringLiteral("EVENT");
inline const QString kUser = QStringLiteral("USER");

// The root as a plain prefix: ends with "/". An empty root stays empty, and
// every call below does nothing for it (it would otherwise become "/").
QString normalisedRoot(const QString& root);

bool isDayFolderName(const QString& name);     // eight digits
bool isCameraFolderName(const QString& name);  // "CAM1" to "CAM200"

// Creates the root with its parents, root + date, and for cameras 1 to
// cameraCount the camera folder with ALWAYS, EVENT and USER. Folders that
// exist already are kept; a date that is not a day folder name makes nothing.
void CreateRecordFolders(const QString& root, const QString& date, int cameraCount = kCameraCount);

// Removes the empty folders of the tree (kind folders, camera folders, day
// folders, deepest first) outside the spared day folders. Deletes no file.
void removeEmptyFolders(const QString& root, const QStringList& sparedDays,
                        const KeepGoing& keepGoing = always);

// Deletes everything inside the kind folders named in kinds (for instance
// ALWAYS and USER) of every day folder but the spared ones, then removes the
// folders of the tree that are left empty. Files elsewhere stay.
void eraseRecordings(const QString& root, const QStringList& kinds, const QStringList& sparedDays,
                     const KeepGoing& keepGoing = always);

}  // namespace recordtree
