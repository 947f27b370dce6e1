/*
 * Reads a volume's figures through statvfs and turns them into a free percentage, with an empty
 * result passed along.
 */
#include "app/DiskSpace.h"

#include <sys/statvfs.h>
#include <QFile>

std::optional<DiskFigures> queryDiskSpace(const QString& path) {
  struct statvfs st {};
  if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &st) != 0) {
    return std::nullopt;
  }
  // Block counts are in f_frsize units; f_bsize stands in when that is zero.
  const auto unit = static_cast<std::int64_t>(st.f_frsize ? st.f_frsize : st.f_bsize);
  return DiskFigures{static_cast<std::int64_t>(st.f_bavail) * unit,
                     static_cast<std::int64_t>(st.f_blocks) * unit};
}

std::optional<double> freePercent(const std::optional<DiskFigures>& figures) {
  if (!figures) return std::nullopt;
  // The shift drops part mebibytes: 1.9 MiB free of 10 counts as 1, giving 10.0.
  const std::int64_t freeMiB = figures->freeBytes >> 20;
  const std::int64_t totalMiB = figures->totalBytes >> 20;
  if (totalMiB < 1 || freeMiB < 0) return std::nullopt;
  return static_cast<double>(freeMiB) * 100.0 / static_cast<double>(totalMiB);
}
