#pragma once

#include <QString>
#include <memory>

#include "platform/IniFile.h"

// The settings file at `path` as it is on disk now, parsed and shared
// read-only. A file is parsed again only when it changed since the last call
// for that path (another inode, size, modification or change time), so that
// linking 200 cameras reads the ROI file once instead of 200 times. A file
// written in the last seconds, or a missing one, is parsed on every call: its
// stamp could still repeat for a different content.
//
// Thread-safe; the document must not be modified (it is shared).
std::shared_ptr<const IniFile> iniSnapshot(const QString& path);
