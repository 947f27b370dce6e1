#include "LoadRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

void failRun(const QString& message) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
               qPrintable(message));
  std::exit(2);
}

int integerOption(const QCommandLineParser& parser, const char* name) {
  bool ok = false;
  const int value = parser.value(QString::fromLatin1(name)).toInt(&ok);
  if (!ok) failRun(QStringLiteral("--%1 wants a whole number").arg(QString::fromLatin1(name)));
  return value;
}

void runEventLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QString defaultCamsim() {
  const QString dir = QCoreApplication::applicationDirPath();
  for (const QString& candidate :
       {dir + QStringLiteral("/../tools/camsim/camsim"), dir + QStringLiteral("/camsim")}) {
    if (QFileInfo(candidate).isExecutable()) return QDir::cleanPath(candidate);
  }
  return QStringLiteral("camsim");
}
