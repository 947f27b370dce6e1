#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file whole: the bytes go to a temporary file in the target's
// folder, which is flushed to disk and renamed over the target. On any failure
// (a full disk, a size limit, a folder without write rights) the temporary
// file is removed, the old file stays as it was, and false is returned.
//
// What the replaced file was stays true of the new one: its permission bits,
// its owner and group where this process may set them, and a symbolic link at
// `path` (the link stays, its target is replaced). A new file gets the mode an
// ordinary create would give it (0666 less the umask).
bool writeFileAtomically(const QString& path, const QByteArray& bytes);
