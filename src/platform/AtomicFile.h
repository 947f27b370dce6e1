#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file whole: the bytes go to a temporary file in the same folder,
// which is flushed to disk and renamed over the target. On any failure (a full
// disk, a size limit, a folder without write rights) the temporary file is
// removed, the old file stays as it was, and false is returned.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);
