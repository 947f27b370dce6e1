#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// Free and total size of the volume that holds a path.
struct DiskFigures {
  std::int64_t freeBytes = 0;
  std::int64_t totalBytes = 0;
};

// Returns nothing when the figures cannot be read (no such path, unreadable).
using DiskSpaceQuery = std::function<std::optional<DiskFigures>(const QString& path)>;

// statvfs on the path. Free counts the blocks an unprivileged recorder can
// still write, not the blocks reserved for the superuser.
std::optional<DiskFigures> queryDiskSpace(const QString& path);

// Free percent from whole mebibytes of both figures; nothing when the figures
// are missing or the volume is under 1 MiB (no meaningful percentage).
std::optional<double> freePercent(const std::optional<DiskFigures>& figures);
