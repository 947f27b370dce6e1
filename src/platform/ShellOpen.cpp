/*
 * Starts an executable file as a detached process and hands any other regular file to the desktop
 * as a file URL.
 */
#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

bool shellOpen(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return false;
  if (info.isExecutable()) {
    return QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}
