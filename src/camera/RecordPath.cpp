/*
 * Builds recording paths by joining strings and creates a segment's missing folders, but only
 * below a root that already exists.
 */
#include "camera/RecordPath.h"

#include <QDir>
#include <QFileInfo>

namespace recordpath {

QString normalisedRoot(const QString& root) {
  if (root.isEmpty() || root.endsWith(QLatin1Char('/'))) return root;
  return root + QLatin1Char('/');
}

QString basePath(const QString& root, const QString& date, int cameraIndex, const QString& kind,
                 const QString& baseName) {
  return root + date + QStringLiteral("/CAM") + QString::number(cameraIndex + 1) +
         QLatin1Char('/') + kind + QLatin1Char('/') + baseName;
}

bool makeSegmentFolder(const QString& root, const QString& base) {
  const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
  // With root "/rec/", base "/rec/a" has its last slash at index 4, short of the root's length 5:
  // no folder lies between them, so it is refused.
  if (root.isEmpty() || !base.startsWith(root) || slash < root.size()) return false;
  const QString folder = base.left(slash);
  if (QFileInfo(folder).isDir()) return true;
  if (!QFileInfo(root).isDir()) return false;
  return QDir(root).mkpath(folder.mid(root.size()));
}

}  // namespace recordpath
