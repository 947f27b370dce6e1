/*
 * Picks the folder anew on each call: the environment variable first, then the application
 * object's folder, and the working directory before that object exists.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace programfolder {

QString path() {
  const QString home = qEnvironmentVariable("YRALUMET_HOME");
  if (!home.isEmpty()) return QDir::cleanPath(home);
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QDir::currentPath();
}

QString file(const QString& name) { return path() + u'/' + name; }

}  // namespace programfolder
