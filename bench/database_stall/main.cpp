// The window thread against the database link: 200 cameras hand a row each
// every "minute" (shortened, --minute-ms) and the Link command reconnects every
// few seconds: first without handing anything (the loop's own figure on this
// machine), then with a PostgreSQL server that answers, then with the same
// server frozen (SIGSTOP). The UI thread's longest stall is measured by the
// load run's probe. Not part of ctest.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "PgServer.h"
#include "UiStallProbe.h"
#include "links/DatabaseWorker.h"
#include "platform/SecretBox.h"

namespace {

struct Phase {
  const char* name;
  double longestStallMs;
  long over10, over50;
  unsigned long given;
  DatabaseWorker::Counts counts;
};

void runFor(int ms) {
  QTimer done;
  done.setSingleShot(true);
  QEventLoop loop;
  QObject::connect(&done, &QTimer::timeout, &loop, &QEventLoop::quit);
  done.start(ms);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser args;
  args.addHelpOption();
  args.addOption({"cameras", "cameras handing rows", "n", "200"});
  args.addOption({"minute-ms", "the row period of each camera", "ms", "1000"});
  args.addOption({"link-ms", "the Link command's period", "ms", "3000"});
  args.addOption({"seconds", "length of each phase", "s", "10"});
  args.process(app);
  const int cameras = args.value("cameras").toInt();
  const int minuteMs = args.value("minute-ms").toInt();
  const int phaseMs = args.value("seconds").toInt() * 1000;

  const QString why = testsupport::PgServer::unavailableReason();
  if (!why.isEmpty()) {
    std::fprintf(stderr, "database_stall: %s\n", qPrintable(why));
    return 2;
  }
  testsupport::PgServer server;
  if (!server.start()) {
    std::fprintf(stderr, "database_stall: %s\n", qPrintable(server.error()));
    return 2;
  }
  QTemporaryDir keys;
  DatabaseWorker::Login login;
  login.driver = QString::fromLatin1(testsupport::PgServer::kOdbcDriver);
  login.server = QStringLiteral("127.0.0.1");
  login.port = QString::number(server.port());
  login.user = QString::fromLatin1(testsupport::PgServer::kUser);
  login.keyFile = secret::keyFileIn(keys.path());
  login.storedPassword =
      secret::protect(QString::fromLatin1(testsupport::PgServer::kPassword), login.keyFile);

  auto worker = std::make_unique<DatabaseWorker>();
  std::atomic<int> connected{-1};
  worker->Connect(login, [&](bool ok) { connected = ok; });
  while (connected < 0) runFor(10);
  if (!connected) {
    std::fprintf(stderr, "database_stall: no connection\n");
    return 2;
  }

  // Each camera's minute timer, spread over the period as the units start
  // their timers one after another.
  unsigned long given = 0;
  bool handing = false;  // the first phase measures the loop without the database
  std::vector<std::unique_ptr<QTimer>> ticks;
  for (int i = 0; i < cameras; ++i) {
    auto t = std::make_unique<QTimer>();
    t->setInterval(minuteMs);
    QObject::connect(t.get(), &QTimer::timeout, [&, i] {
      if (!handing) return;
      worker->Insert(i, AlarmOutputs::RoiTemperatures{25.5f, 20.0f, 22.5f, 0, 0, 0, 0, 0, 0});
      ++given;
    });
    ticks.push_back(std::move(t));
  }
  for (auto& t : ticks) t->start();
  QTimer link;
  link.setInterval(args.value("link-ms").toInt());
  QObject::connect(&link, &QTimer::timeout, [&] {
    if (handing) worker->Connect(login, nullptr);
  });
  link.start();

  UiStallProbe probe;
  probe.start();
  std::vector<Phase> phases;
  for (const char* name : {"none (rows not handed)", "answering", "frozen"}) {
    handing = phases.size() >= 1;
    if (phases.size() == 2) server.freeze();
    probe.reset();
    const unsigned long before = given;
    runFor(phaseMs);
    phases.push_back({name, probe.maxLatenessMs(), probe.stallsOver10Ms(), probe.stallsOver50Ms(),
                      given - before, worker->counts()});
  }
  link.stop();
  for (auto& t : ticks) t->stop();
  QElapsedTimer stopClock;
  stopClock.start();
  const bool stopped = worker->Stop();
  const double stopMs = stopClock.nsecsElapsed() / 1e6;
  server.thaw();

  std::printf(
      "| server | rows handed | written (total) | dropped (total) | waiting | "
      "longest stall ms | stalls > 10 ms | stalls > 50 ms |\n|---|---|---|---|---|---|---|---|\n");
  for (const Phase& p : phases)
    std::printf("| %s | %lu | %lu | %lu | %lu | %.1f | %ld | %ld |\n", p.name, p.given,
                p.counts.written, p.counts.dropped, p.counts.waiting, p.longestStallMs, p.over10,
                p.over50);
  std::printf("stop with the server frozen: %.1f ms, thread %s\n", stopMs,
              stopped ? "ended" : "left to end when the server answers");
  return 0;
}
