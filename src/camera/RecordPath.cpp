#include "camera/RecordPath.h"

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

}  // namespace recordpath
