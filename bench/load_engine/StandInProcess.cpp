#include "StandInProcess.h"

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QThread>
#include <csignal>

StandInProcess::Config StandInProcess::configFor(const QString& program,
                                                 const LoadSettings& settings, int fps) {
  Config config;
  config.program = program;
  config.cameras = settings.cameras;
  config.type = settings.type;
  config.basePort = settings.basePort;
  config.framesPerSecond = fps;
  config.address = settings.address;
  return config;
}

StandInProcess::~StandInProcess() { kill(); }

bool StandInProcess::waitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    // The engine goes on receiving while it waits.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

bool StandInProcess::start(const Config& c, QString* error) {
  QStringList arguments{QStringLiteral("--cameras"), QString::number(c.cameras),
                         QStringLiteral("--base-port"), QString::number(c.basePort),
                         QStringLiteral("--type"), QString::number(c.type), QStringLiteral("--fps"),
                         QString::number(c.framesPerSecond), QStringLiteral("--address"), c.address,
                         QStringLiteral("--seconds"), QString::number(c.safetySeconds)};
  if (c.cpus.isEmpty()) {
    process_.setProgram(c.program);
  } else {
    // taskset runs camsim in its own place (exec), so the pid stays camsim's.
    process_.setProgram(QStringLiteral("taskset"));
    arguments = QStringList{QStringLiteral("-c"), c.cpus, c.program} + arguments;
  }
  process_.setArguments(arguments);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                   [this] { output_ += process_.readAllStandardOutput(); });
  process_.start();
  if (!process_.waitForStarted(5000)) {
    if (error)
      *error = QStringLiteral("cannot start %1: %2").arg(c.program, process_.errorString());
    return false;
  }
  // camsim prints one line per camera once all of them are bound.
  const QByteArray lastCamera = "camera " + QByteArray::number(c.cameras - 1) + ": ";
  const bool ready = waitFor(
      [&] { return output_.contains(lastCamera) || process_.state() == QProcess::NotRunning; },
      15000);
  if (!ready || process_.state() == QProcess::NotRunning) {
    if (error) *error = QStringLiteral("camsim did not come up (ports in use?)");
    kill();
    return false;
  }
  return true;
}

bool StandInProcess::stop(QString* error) {
  if (process_.state() == QProcess::NotRunning) {
    if (error) *error = QStringLiteral("camsim ended before the run did");
    parseCounters();
    return false;
  }
  process_.terminate();
  if (!waitFor([&] { return process_.state() == QProcess::NotRunning; }, 10000)) {
    if (error) *error = QStringLiteral("camsim did not stop on SIGTERM");
    kill();
    return false;
  }
  output_ += process_.readAllStandardOutput();
  parseCounters();
  if (!output_.contains("total: frames")) {
    if (error) *error = QStringLiteral("camsim printed no counters");
    return false;
  }
  return true;
}

void StandInProcess::kill() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(5000);
}

void StandInProcess::parseCounters() {
  static const QRegularExpression line(
      QStringLiteral(
          R"(^(camera \d+|total): frames (\d+), datagrams (\d+), .*send failures (\d+), )"
          R"(skipped frames (\d+),)"),
      QRegularExpression::MultilineOption);
  cameras_.clear();
  auto it = line.globalMatch(QString::fromLatin1(output_));
  while (it.hasNext()) {
    const auto m = it.next();
    StandInCounters c;
    c.frames = m.captured(2).toULongLong();
    c.datagrams = m.captured(3).toULongLong();
    c.sendFailures = m.captured(4).toULongLong();
    c.skippedFrames = m.captured(5).toULongLong();
    if (m.captured(1) == QStringLiteral("total"))
      total_ = c;
    else
      cameras_.push_back(c);
  }
}
