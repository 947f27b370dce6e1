// Whole-application load run: the real main window and view, with the main
// grid and the second monitoring window showing cameras, stand-in cameras in
// a process of their own, the application and the stand-in each on the CPUs
// given. Prints frames sent, completed, processed and lost, unit ticks run
// against the ticks scheduled, new pictures per visible cell per second, the
// window thread's busy share, its longest piece of work and longest stall,
// CPU per thread group and peak memory. See bench/README.md.
#include <sched.h>

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "CellRedraws.h"
#include "LoadRun.h"
#include "LoadSettings.h"
#include "ProcessUsage.h"
#include "StandInProcess.h"
#include "ThreadGroups.h"
#include "TimedApplication.h"
#include "UiStallProbe.h"
#include "app/CMainFrame.h"
#include "app/CYRALumetApp.h"
#include "app/CYRALumetView.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "monitor/CDlgSubView.h"
#include "monitor/CDlgView.h"
#include "monitor/DarkTheme.h"
#include "platform/IniFile.h"

namespace {

// Loopback, so the camera traffic stays on this machine.
constexpr const char* kLinkAddress = "127.0.0.1";
// The age the settings files must reach before the application is built; main waits for whatever
// part of it has not yet passed.
constexpr qint64 kSettledSettingsMs = 3500;

// Tests the condition between 50 ms slices of the event loop, so timers and sockets keep running
// while it waits. The condition is tested before the clock, so one that came true in the last
// slice still counts; the wait can pass timeoutMs by about a slice.
bool runEventLoopUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    runEventLoopFor(50);
  }
  return true;
}

// The CPUs of --app-cpus must hold before the first thread is made (the
// toolkit makes some in its constructor): every later thread inherits them.
void pinProcess(int argc, char** argv) {
  // The raw arguments are searched because the parser runs only after the application object
  // exists. The loop ends one short of argc, so argv[i + 1] is there to read. "0,1" sets CPUs 0
  // and 1.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--app-cpus") != 0) continue;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const QString& cpu : QString::fromLocal8Bit(argv[i + 1]).split(u',', Qt::SkipEmptyParts))
      CPU_SET(cpu.toInt(), &set);
    // Process id 0 means the calling thread, which at this point is the one that will make the
    // others.
    if (sched_setaffinity(0, sizeof set, &set) != 0) failRun(QStringLiteral("cannot pin to --app-cpus"));
  }
}

// Sums over the camera units at one moment. The frame and tick figures count up from start-up, so
// main takes differences of two samples for the measured window; popupsShown and linked are states
// at the time of the sample.
struct Totals {
  uint64_t completed = 0;
  uint64_t processed = 0;
  uint64_t dropped = 0;
  uint64_t superseded = 0;
  uint64_t ticks = 0;
  int popupsShown = 0;
  int linked = 0;
};

// The links go on counting while this walks over them, so the sums are close to, but not exactly,
// one instant.
Totals collect(const ViewRecord& view, int cameras) {
  Totals t;
  for (int i = 0; i < cameras; ++i) {
    const CDlgLive* unit = view.m_pLive[i];
    if (!unit) continue;
    t.ticks += unit->ticksRun();
    t.popupsShown += unit->m_bPopupShown != 0;
    // A unit without a link still adds its ticks and popup, but no frame counts, and is not
    // counted as linked.
    if (!unit->m_pLink) continue;
    ++t.linked;
    const LinkCounters& k = unit->m_pLink->counters();
    t.completed += k.framesCompleted.load();
    t.processed += k.framesProcessed.load();
    t.dropped += k.framesDroppedIncomplete.load();
    t.superseded += k.framesSuperseded.load();
  }
  return t;
}

// Datagrams the kernel dropped for a full socket receive buffer, machine-wide
// (the Udp RcvbufErrors counter); 0 when it cannot be read.
uint64_t udpReceiveBufferErrors() {
  QFile snmp(QStringLiteral("/proc/net/snmp"));
  if (!snmp.open(QIODevice::ReadOnly)) return 0;
  QStringList names;
  while (!snmp.atEnd()) {
    const QStringList fields = QString::fromLatin1(snmp.readLine()).simplified().split(u' ');
    if (fields.value(0) != QLatin1String("Udp:")) continue;
    if (names.isEmpty()) {
      names = fields;
      continue;
    }
    const qsizetype at = names.indexOf(QStringLiteral("RcvbufErrors"));
    return at > 0 ? fields.value(at).toULongLong() : 0;
  }
  return 0;
}

// A cell counts when its camera is linked: the others have no pictures to show.
template <typename GridWindow>
CellRedraws::Grid gridOf(GridWindow* window, const ViewRecord& view) {
  // The callbacks hold the window pointer and a reference to the view, so both must outlive the
  // CellRedraws that uses them. Qt's cacheKey changes when a picture's content is altered and is
  // shared by plain copies, which makes it a cheap test for a new picture.
  return {[window] { return window->cellsPerPage(); },
          [window, &view](int cell) {
            // The camera number is checked for -1 before it is used as an index.
            const int camera = window->cellCamera(cell);
            return camera >= 0 && view.m_pLive[camera] && view.m_pLive[camera]->m_pLink ? camera
                                                                                       : -1;
          },
          [window](int cell) {
            // Right and bottom lie one past the picture, while QRect built from two points
            // includes both corners: left 10 and right 110 must give a width of 100, hence the -
            // 1.
            const RectLTRB r = window->pictureRect(cell);
            return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
          },
          [window](int cell) { return window->cellPicture(cell).cacheKey(); }};
}

}  // namespace

int main(int argc, char** argv) {
  pinProcess(argc, argv);
  TimedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("load_app"));
  darktheme::applyToApplication(app);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Whole-application load run: camsim streams to the application's own windows."));
  parser.addHelpOption();
  const auto option = [&](const char* name, const char* help, const char* valueName,
                          const char* fallback) {
    addOption(parser, name, help, valueName, fallback);
  };
  addCameraOptions(parser);
  option("seconds", "Length of the measured window, after link-up and settling.", "S", "60");
  option("settle", "Seconds between link-up and the measured window.", "S", "5");
  option("alarming", "Cameras 0 to N-1 alarm (their popups open).", "N", "0");
  option("event-record", "Event recording on (1) or off (0).", "0|1", "0");
  option("main-layout", "Main grid layout code (7: 49 cells).", "CODE", "7");
  option("sub-layout", "Second window layout code (6: 36 cells; 0: window closed).", "CODE", "6");
  option("setup-windows", "Set-up windows open on cameras 1 to N during the run.", "N", "0");
  option("app-cpus", "CPUs of the application, e.g. 0,1 (default: any).", "LIST", "");
  option("camsim-cpus", "CPUs of the stand-in, e.g. 2 (default: any).", "LIST", "");
  option("camsim", "The stand-in camera program.", "PATH", "");
  option("label", "Name of the run in the result line.", "TEXT", "run");
  // Ends the program on --help or an unknown option, so the options must all have been added
  // before it.
  parser.process(app);

  LoadSettings settings = cameraSettings(parser);
  settings.alarmingCameras = integerOption(parser, "alarming");
  const int fps = integerOption(parser, "fps");
  const int seconds = integerOption(parser, "seconds");
  const int settleSeconds = integerOption(parser, "settle");
  const bool eventRecord = integerOption(parser, "event-record") != 0;
  const int mainLayout = integerOption(parser, "main-layout");
  const int subLayout = integerOption(parser, "sub-layout");
  const QString label = parser.value(QStringLiteral("label"));
  const int setupWindows = integerOption(parser, "setup-windows");
  // Set-up window n opens on camera n, so the number is bounded by the window slots and by the
  // cameras in the run.
  if (setupWindows < 0 || setupWindows > std::min(ViewRecord::kSetupWindows, settings.cameras))
    failRun(QStringLiteral("--setup-windows must be 0 to %1 and no more than --cameras")
                .arg(ViewRecord::kSetupWindows));
  // The settling time may be 0, but the measured window may not: its length divides the rates
  // below.
  if (fps < 1 || seconds < 1 || settleSeconds < 0)
    failRun(QStringLiteral("bad --fps, --seconds or --settle"));
  const QString camsim = camsimProgram(parser);

  // The folder and the settings in it are deleted when home is destroyed. It is declared before
  // the frame, so the application's objects go first.
  QTemporaryDir home;
  prepareProgramFolder(home, settings, kLinkAddress);
  // The plant's fixed ports are not the run's business: any free ones.
  qputenv("YRALUMET_LINE_PORT", "0");
  qputenv("YRALUMET_PLC_PORT", "0");
  qputenv("YRALUMET_SIEMENS_PORT", "0");
  QString error;
  // As a plant starts: linked and watching at start-up, the grid at its
  // stored layout, the second window open as it was left, events recorded.
  const QString ini = home.path() + QStringLiteral("/YRALumet.ini");
  // SUBOPEN follows --sub-layout: 0 leaves the second window closed, and the same test further
  // down skips the wait for it.
  const std::pair<const char16_t*, QString> setKeys[] = {
      {u"AUTOLINK", QStringLiteral("1")},
      {u"SUBOPEN", QString::number(subLayout > 0 ? 1 : 0)},
      {u"SERVER_PORT", QStringLiteral("0")},
      {u"E_REC", QString::number(eventRecord ? 1 : 0)},
      {u"E_REC_IR", QStringLiteral("1")},
      {u"E_REC_LEVEL", QStringLiteral("1")},
  };
  for (const auto& [key, value] : setKeys) writeProfileString(ini, u"SET", key, value);
  writeProfileString(ini, u"ETC", u"VIEW", QString::number(mainLayout));
  // Started after the last write, so the age is that of the newest setting. If 200 ms have passed
  // by the wait below, it lasts another 3300 ms.
  QElapsedTimer settingsAge;
  settingsAge.start();

  std::printf(
      "run %s: %d cameras of type %d at %d fps, %d alarming, event recording %s; main layout %d, "
      "second window layout %d, %d set-up windows; application CPUs %s, stand-in CPUs %s\n",
      qPrintable(label), settings.cameras, settings.type, fps, std::max(settings.alarmingCameras, 0),
      eventRecord ? "on" : "off", mainLayout, subLayout, setupWindows,
      qPrintable(parser.value(QStringLiteral("app-cpus")).isEmpty() ? QStringLiteral("any")
                                                                   : parser.value(QStringLiteral("app-cpus"))),
      qPrintable(parser.value(QStringLiteral("camsim-cpus")).isEmpty()
                     ? QStringLiteral("any")
                     : parser.value(QStringLiteral("camsim-cpus"))));
  // Shows the run's heading before the long wait, also when the output goes to a pipe or a file.
  std::fflush(stdout);

  // A plant's settings files were written long before start-up; one written
  // in the last seconds is parsed again on every relink.
  runEventLoopFor(static_cast<int>(std::max<qint64>(0, kSettledSettingsMs - settingsAge.elapsed())));

  StandInProcess standIn;
  StandInProcess::Config sc = StandInProcess::configFor(camsim, settings, fps);
  // The defaults give 60 + 5 + 120 = 185 s. The extra 120 s leave room for the link-up, which may
  // take 30 s, and the wait for the second window, up to 5 s.
  sc.safetySeconds = seconds + settleSeconds + 120;
  sc.cpus = parser.value(QStringLiteral("camsim-cpus"));
  if (!standIn.start(sc, &error)) failRun(error);

  // The application as main() builds it.
  CMainFrame frame;
  auto* view = new CYRALumetView;
  frame.setView(view);
  CYRALumetApp commands(&frame);
  frame.show();
  QElapsedTimer sinceStart;
  // The clock starts after the windows are built and shown, so the link-up figure covers
  // OnInitialUpdate and what follows it.
  sinceStart.start();
  view->OnInitialUpdate();

  // A camera counts once its first frame has been processed, not merely received. A missing unit
  // or link keeps the sum short of settings.cameras, so the wait then runs into its time limit.
  const auto allStreaming = [&] {
    int streaming = 0;
    for (int i = 0; i < settings.cameras; ++i) {
      const CDlgLive* unit = view->m_pLive[i];
      streaming += unit && unit->m_pLink && unit->m_pLink->counters().framesProcessed.load() > 0;
    }
    return streaming == settings.cameras;
  };
  if (!runEventLoopUntil(allStreaming, 30000))
    failRun(QStringLiteral("not every camera streamed within 30 s of start-up"));
  const double linkUpSeconds = sinceStart.elapsed() / 1000.0;
  // Kept so that the report can tell frames dropped during link-up from those dropped while
  // settling.
  const uint64_t droppedByLinkUp = collect(*view, settings.cameras).superseded;
  if (subLayout > 0) {
    // Start-up opens it after linking and switching inspection on.
    if (!runEventLoopUntil([&] { return view->m_pDlgSubView->isVisible(); }, 5000))
      failRun(QStringLiteral("the second window did not open"));
    // The main grid takes its layout from the stored VIEW setting; the second window's is set here
    // on the open window.
    view->m_pDlgSubView->SetLayout(subLayout);
  }
  // As a double-click on a cell opens them.
  for (int slot = 0; slot < setupWindows; ++slot) {
    // A failed exchange overwrites idle with the value it found, so each slot needs a fresh 0. The
    // slot is claimed, 0 to 1, before its window is opened.
    int idle = 0;
    if (!view->m_bSetupInUse[slot].compare_exchange_strong(idle, 1))
      failRun(QStringLiteral("set-up window %1 is taken").arg(slot + 1));
    view->openSetupWindow(slot, slot, 0);
  }
  runEventLoopFor(settleSeconds * 1000);

  // Made after the settling, so the pictures painted during start-up are not counted.
  CellRedraws mainCells(view->m_pDlgView, gridOf(view->m_pDlgView, *view));
  CellRedraws subCells(view->m_pDlgSubView, gridOf(view->m_pDlgSubView, *view));
  UiStallProbe probe;
  probe.start();
  // First samples of the growing counters; each has its counterpart after the measured window.
  const Totals before = collect(*view, settings.cameras);
  const uint64_t bufferDrops0 = udpReceiveBufferErrors();
  const std::map<QString, double> groups0 = threadGroupCpuSeconds();
  const CpuSample cpu0 = sampleCpu();
  const double runDelay0 = threadRunDelaySeconds();
  // Reset last, so that the time the samples above took is not reported as a stall.
  probe.reset();
  app.resetTimes();

  runEventLoopFor(seconds * 1000);

  // The CPU and wall times are read first, so that the slower reads below do not lengthen the
  // window.
  const CpuSample cpu1 = sampleCpu();
  const double runDelay1 = threadRunDelaySeconds();
  // The share is taken against the time since resetTimes(), so it is read before the thread and
  // camera sums are collected.
  const double handlingShare = app.handlingShare();
  const double longestEventMs = app.longestEventMs();
  const uint64_t eventsOver16 = app.eventsOver(16), eventsOver50 = app.eventsOver(50);
  const double stallMs = probe.maxLatenessMs();
  const long stallsOver50 = probe.stallsOver50Ms();
  const std::map<QString, double> groups1 = threadGroupCpuSeconds();
  const Totals after = collect(*view, settings.cameras);
  const uint64_t bufferDrops1 = udpReceiveBufferErrors();
  // The time that really passed, not the seconds asked for. For the busy share below, 27 s of CPU
  // time plus 3 s of waiting for a CPU in a 60 s window give 0.5.
  const double wall = cpu1.wallSeconds - cpu0.wallSeconds;
  // Busy: running, or ready to run and waiting for a CPU; the rest of the
  // time the thread slept in its event loop's poll.
  const double busyShare =
      (cpu1.threadSeconds - cpu0.threadSeconds + runDelay1 - runDelay0) / wall;
  // Read before the event loop runs again: later paints would add pictures without adding to wall.
  const int mainShown = mainCells.cellsShown(), subShown = subCells.cellsShown();
  const double mainSlowest = mainCells.slowestCellPerSecond(wall);
  const double mainMean = mainCells.meanCellPerSecond(wall);
  const double subSlowest = subShown ? subCells.slowestCellPerSecond(wall) : 0;
  const double subMean = subShown ? subCells.meanCellPerSecond(wall) : 0;

  const bool stoppedCleanly = standIn.stop(&error);
  runEventLoopFor(1500);
  const Totals end = collect(*view, settings.cameras);
  const double peakMiB = peakResidentMiB();
  // Taken from the sums made before Shutdown, while the popups are still in their running state.
  const int popups = end.popupsShown;
  view->Shutdown();
  if (!stoppedCleanly) failRun(error);

  const StandInCounters& sent = standIn.total();
  // Covers the whole run, start-up included. Both sides are made signed, so that more processed
  // than sent would show as a negative number and not as a huge one.
  const auto lost = static_cast<long long>(sent.frames) - static_cast<long long>(end.processed);
  // With a tick of 66 ms, 200 linked units are due about 181,818 ticks in 60 s: 200 x 60 x 1000 /
  // 66.
  const double scheduledTicks =
      static_cast<double>(after.linked) * wall * 1000.0 / CDlgLive::kTickMs;
  const double tickShare = (after.ticks - before.ticks) / scheduledTicks;

  std::printf("  link-up: every camera streaming %.1f s after start-up; measured %.1f s\n",
              linkUpSeconds, wall);
  std::printf(
      "  frames: %llu sent, %llu completed, %llu processed, %lld lost (%llu incomplete at a "
      "frame start)\n",
      static_cast<unsigned long long>(sent.frames), static_cast<unsigned long long>(end.completed),
      static_cast<unsigned long long>(end.processed), lost,
      static_cast<unsigned long long>(end.dropped));
  // The unprocessed frames are split by the samples: with 5 at link-up, 8 before the window, 10
  // after it and 11 at the end, the window had 2 and the settling 3.
  std::printf(
      "  in the measured window: %llu completed frames dropped unprocessed (frame worker behind), "
      "%llu incomplete at a frame start, %llu datagrams dropped for a full receive buffer "
      "(whole machine); since start-up %llu dropped unprocessed (%llu of them by link-up, %llu in the "
      "settling after it)\n",
      static_cast<unsigned long long>(after.superseded - before.superseded),
      static_cast<unsigned long long>(after.dropped - before.dropped),
      static_cast<unsigned long long>(bufferDrops1 - bufferDrops0),
      static_cast<unsigned long long>(end.superseded),
      static_cast<unsigned long long>(droppedByLinkUp),
      static_cast<unsigned long long>(before.superseded - droppedByLinkUp));
  std::printf("  unit ticks: %llu run of %.0f scheduled (%.1f %%); %d popups open at the end\n",
              static_cast<unsigned long long>(after.ticks - before.ticks), scheduledTicks,
              tickShare * 100.0, popups);
  std::printf(
      "  new pictures per cell per second: main grid %d cells, slowest %.1f, mean %.1f; second "
      "window %d cells, slowest %.1f, mean %.1f (same picture painted again: %llu + %llu)\n",
      mainShown, mainSlowest, mainMean, subShown, subSlowest, subMean,
      static_cast<unsigned long long>(mainCells.repaintsOfSamePicture()),
      static_cast<unsigned long long>(subCells.repaintsOfSamePicture()));
  // Three separate measures: busy comes from the thread's CPU time and run delay, the event
  // figures from TimedApplication, and the stall from the probe's timer.
  std::printf(
      "  window thread: busy %.1f %% of the time (handling events %.1f %%); longest event handled "
      "%.1f ms (%llu over 16 ms, %llu over 50 ms); longest stall of a 5 ms timer %.1f ms (%ld "
      "over 50 ms)\n",
      busyShare * 100.0, handlingShare * 100.0, longestEventMs,
      static_cast<unsigned long long>(eventsOver16), static_cast<unsigned long long>(eventsOver50),
      stallMs, stallsOver50);
  // CPU seconds per second of wall time: 1.0 is one CPU fully used, so several threads together
  // can exceed it.
  std::printf("  CPU: %.3f s a second in all; peak resident %.1f MiB; by thread group:\n",
              (cpu1.processSeconds - cpu0.processSeconds) / wall, peakMiB);
  // The share comes first in the pair, so sorting the pairs orders them by share and uses the name
  // only for ties.
  std::vector<std::pair<double, QString>> byGroup;
  for (const auto& [name, total] : groups1) {
    // A group that is missing from the first sample began during the window, so its whole time
    // counts.
    const auto was = groups0.find(name);
    byGroup.emplace_back((total - (was == groups0.end() ? 0.0 : was->second)) / wall, name);
  }
  // Sorting through reverse iterators puts the largest share first.
  std::sort(byGroup.rbegin(), byGroup.rend());
  // Groups below 0.005 are left out, which in a 60 s window is less than 0.3 s of CPU time.
  for (const auto& [share, name] : byGroup)
    if (share >= 0.005) std::printf("    %-24s %.3f\n", qPrintable(name), share);
  // The main figures again as key=value pairs on one line. ticks and busy are percentages, cpu is
  // CPU seconds per second, and sent, processed and lost cover the whole run.
  std::printf(
      "RESULT label=%s cameras=%d type=%d alarming=%d sent=%llu processed=%llu lost=%lld "
      "ticks=%.1f cellmin=%.1f cellmean=%.1f subcellmin=%.1f busy=%.1f longestevent=%.1f "
      "stall=%.1f over50=%ld cpu=%.3f rssmib=%.1f popups=%d\n",
      qPrintable(label), settings.cameras, settings.type, std::max(settings.alarmingCameras, 0),
      static_cast<unsigned long long>(sent.frames), static_cast<unsigned long long>(end.processed),
      lost, tickShare * 100.0, mainSlowest, mainMean, subSlowest, busyShare * 100.0, longestEventMs,
      stallMs, stallsOver50,
      (cpu1.processSeconds - cpu0.processSeconds) / wall, peakMiB, popups);
  std::fflush(stdout);
  return 0;
}
