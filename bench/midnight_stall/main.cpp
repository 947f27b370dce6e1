// The window thread across the day change of the information panel, on a
// record tree with a long history: the first tick after start-up (which runs
// the day change too) and the first tick of the next day. The longest
// event-loop turn is measured by the load run's 5 ms probe. Not part of ctest.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "UiStallProbe.h"
#include "app/CDlgInfo.h"
#include "app/InfoPanelHost.h"

namespace {

// The main view as the panel sees it: a record root and nothing else to do.
class BenchHost : public InfoPanelHost {
 public:
  explicit BenchHost(QString root) : root_(std::move(root)) {}
  QString recordRoot() const override { return root_; }
  int pageStep() const override { return 5; }
  bool autoPageShift() const override { return false; }
  int pageShiftSeconds() const override { return 5; }
  bool autoErase() const override { return false; }
  float eraseBelowPercent() const override { return 0.0f; }
  bool nuvat() const override { return false; }
  int workAreaRight() const override { return 1920; }
  int connectedCameraCount() const override { return 0; }
  void pageMainGridBack(int) override {}
  bool pageMainGridForward(int) override { return false; }
  void pageSubGridForward(int) override {}
  void returnGridsToFirstPage() override {}
  void clearTrendPlots() override {}
  void runPlantOutputs() override {}
  void publishDateTimeNames(const DateTimeNames& names) override { recorderDate = names.date; }

  QString recorderDate;  // the date the recorders would use

 private:
  QString root_;
};

void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// days x cameras of history. With recordings, each camera folder holds a
// continuous and an event recording, as the walk finds it on a plant that
// records every day (earlier walks have removed the empty folders). Without,
// every camera folder has its three kind folders, empty: the first walk over
// days that were never cleaned up.
long buildHistory(const QString& root, const QDate& firstDay, int days, int cameras,
                  bool withRecordings) {
  long folders = 0;
  for (int d = 0; d < days; ++d) {
    const QString day = root + firstDay.addDays(d).toString(QStringLiteral("yyyyMMdd"));
    for (int c = 1; c <= cameras; ++c) {
      const QString cam = day + QStringLiteral("/CAM%1/").arg(c);
      const QStringList kinds =
          withRecordings ? QStringList{"ALWAYS", "EVENT"} : QStringList{"ALWAYS", "EVENT", "USER"};
      for (const QString& kind : kinds) {
        QDir().mkpath(cam + kind);
        ++folders;
        if (!withRecordings) continue;
        QFile f(cam + kind + QStringLiteral("/120000.bin"));
        if (f.open(QIODevice::WriteOnly)) f.write("x");
      }
    }
  }
  return folders;
}

struct Phase {
  const char* name;
  double longestTurnMs;
  long over50;
  double readyMs;  // until the recorders had the new date
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCommandLineParser args;
  args.addHelpOption();
  args.addOption({"days", "days of history", "n", "90"});
  args.addOption({"cameras", "camera folders a day", "n", "200"});
  args.addOption({"empty", "history without recordings (a first walk over unpruned days)"});
  args.addOption({"settle-ms", "event-loop time after each tick", "ms", "8000"});
  args.addOption({"dir", "parent folder of the temporary record root", "path", QDir::tempPath()});
  args.process(app);
  const int days = args.value("days").toInt();
  const int cameras = args.value("cameras").toInt();
  const int settleMs = args.value("settle-ms").toInt();

  QTemporaryDir tmp(args.value("dir") + QStringLiteral("/midnight-XXXXXX"));
  if (!tmp.isValid()) {
    std::fprintf(stderr, "midnight_stall: no temporary folder\n");
    return 2;
  }
  const QString root = tmp.path() + u'/';
  const QDate today(2026, 12, 17);
  QElapsedTimer built;
  built.start();
  const long folders =
      buildHistory(root, today.addDays(-days), days, cameras, !args.isSet("empty"));
  std::printf("history: %d days x %d cameras, %ld kind folders, %s, built in %.1f s\n", days,
              cameras, folders, args.isSet("empty") ? "empty" : "two recordings a camera",
              built.elapsed() / 1000.0);

  BenchHost host(root);
  CDlgInfo panel(host);
  QDateTime now(today, QTime(23, 59, 59));
  panel.setClock([&now] { return now; });
  // The disk watch and the tick's own timer stay off: each tick is run once, here.
  UiStallProbe probe;
  probe.start();
  runFor(200);

  std::vector<Phase> phases;
  // The event loop with nothing to do: the machine's own figure.
  probe.reset();
  runFor(settleMs);
  phases.push_back({"none (no tick)", probe.maxLatenessMs(), probe.stallsOver50Ms(), -1});

  auto tickAndSettle = [&](const char* name, const QDateTime& at) {
    now = at;
    const QString expected = CDlgInfo::dateName(at.date());
    probe.reset();
    QElapsedTimer since;
    double readyMs = -1;
    QTimer::singleShot(0, &panel, [&] {
      since.start();
      panel.onSecondTick();
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (readyMs < 0 && since.isValid() && host.recorderDate == expected)
        readyMs = since.nsecsElapsed() / 1e6;
    });
    watch.start(1);
    runFor(settleMs);
    phases.push_back({name, probe.maxLatenessMs(), probe.stallsOver50Ms(), readyMs});
  };
  tickAndSettle("first tick after start-up", now);
  tickAndSettle("midnight", QDateTime(today.addDays(1), QTime(0, 0, 0)));

  std::printf("| tick | longest turn ms | turns > 50 ms | new date to recorders after ms |\n");
  std::printf("|---|---|---|---|\n");
  for (const Phase& p : phases)
    std::printf("| %s | %.1f | %ld | %.1f |\n", p.name, p.longestTurnMs, p.over50, p.readyMs);
  return 0;
}
