#include "LoadRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "camera/ViewRecord.h"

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

void addOption(QCommandLineParser& parser, const char* name, const char* help,
               const char* valueName, const char* fallback) {
  parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                                      QString::fromLatin1(valueName),
                                      QString::fromLatin1(fallback)));
}

void addCameraOptions(QCommandLineParser& parser) {
  addOption(parser, "cameras", "Cameras linked (1 to 200).", "N", "200");
  addOption(parser, "type", "Camera type: 80, 160 or 384.", "TYPE", "160");
  addOption(parser, "fps", "Frames a second of every camera.", "F", "15");
  addOption(parser, "base-port", "Port P of camera 0; camera i uses P + i.", "P", "45300");
  addOption(parser, "rois", "Enabled ROIs per camera.", "K", "4");
}

LoadSettings cameraSettings(const QCommandLineParser& parser) {
  LoadSettings settings;
  settings.cameras = integerOption(parser, "cameras");
  settings.type = integerOption(parser, "type");
  settings.basePort = integerOption(parser, "base-port");
  settings.roisPerCamera = integerOption(parser, "rois");
  if (settings.cameras < 1 || settings.cameras > ViewRecord::kCameraCount)
    failRun(QStringLiteral("--cameras must be 1 to %1").arg(ViewRecord::kCameraCount));
  if (settings.type != 80 && settings.type != 160 && settings.type != 384)
    failRun(QStringLiteral("--type must be 80, 160 or 384"));
  if (settings.basePort < 1024 || settings.basePort + settings.cameras - 1 > 65535 - 20000)
    failRun(QStringLiteral("--base-port out of range"));
  return settings;
}

QString camsimProgram(const QCommandLineParser& parser) {
  const QString given = parser.value(QStringLiteral("camsim"));
  return given.isEmpty() ? defaultCamsim() : given;
}

void prepareProgramFolder(const QTemporaryDir& home, const LoadSettings& settings,
                          const char* linkAddress) {
  if (!home.isValid()) failRun(QStringLiteral("no temporary folder"));
  qputenv("YRALUMET_HOME", home.path().toLocal8Bit());
  qputenv("YRALUMET_LINK_BIND", linkAddress);
  const QString busy = firstBusyPort(settings, QString::fromLatin1(linkAddress));
  if (!busy.isEmpty())
    failRun(QStringLiteral("port %1 is in use; choose another --base-port").arg(busy));
  QString error;
  if (!writeLoadSettings(home.path(), settings, &error)) failRun(error);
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
