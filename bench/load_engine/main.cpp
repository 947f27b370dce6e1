// Headless end-to-end load run of the camera engine: stand-in cameras in a
// separate process stream to 200 processing units linked as the Link command
// links them; prints what was sent, received, completed and processed, where
// frames were lost, the engine's CPU and memory, and how long the UI thread's
// event loop stalled. See bench/README.md.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "FloodSender.h"
#include "LoadRun.h"
#include "LoadSettings.h"
#include "ProcessUsage.h"
#include "StandInProcess.h"
#include "UiStallProbe.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/MainSettingsLoader.h"
#include "camera/ViewRecord.h"

namespace {

// The settings folder, the flood's target and the search for the sockets' drops all take this
// address; they must agree, or the flood and drop figures would be about other sockets.
constexpr const char* kLinkAddress = "127.0.0.1";
// No camera's address: what it sends, the links must drop.
constexpr const char* kForeignAddress = "127.0.0.3";
// Age in ms the settings files must reach before linking; main waits only for what is left of it.
constexpr qint64 kSettledSettingsMs = 3500;

// Totals over the linked units. processedPerCamera is indexed by camera so that it can be set
// against the sender's own count for the same camera.
struct EngineCounters {
  uint64_t completed = 0;
  uint64_t droppedIncomplete = 0;
  uint64_t processed = 0;
  uint64_t foreign = 0;
  uint64_t unitPasses = 0;
  int largestDrain = 0;  // most datagrams one socket handled in one turn
  std::vector<uint64_t> processedPerCamera;
};

// Reads the counters out of the live units, so it has to run before main destroys them. The number
// of cameras is also the bound of the index into m_pLive.
EngineCounters collect(const ViewRecord& view, int cameras) {
  EngineCounters c;
  c.processedPerCamera.assign(static_cast<size_t>(cameras), 0);
  for (int i = 0; i < cameras; ++i) {
    const CDlgLive* unit = view.m_pLive[i];
    // A unit without a link adds nothing and its camera's entry stays 0, so whatever was sent to
    // that camera counts as lost.
    if (!unit || !unit->m_pLink) continue;
    const LinkCounters& k = unit->m_pLink->counters();
    c.completed += k.framesCompleted.load();
    c.droppedIncomplete += k.framesDroppedIncomplete.load();
    c.processed += k.framesProcessed.load();
    c.foreign += k.foreignDatagrams.load();
    c.processedPerCamera[static_cast<size_t>(i)] = k.framesProcessed.load();
    c.unitPasses += unit->workerPasses();
    // A maximum, not a sum like the others: 40 on one link and 65 on another give 65.
    c.largestDrain = std::max(c.largestDrain, k.largestDrain.load());
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("load_engine"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("End-to-end load run: camsim streams to 200 camera units in this process."));
  parser.addHelpOption();
  const auto option = [&](const char* name, const char* help, const char* valueName,
                          const char* fallback) {
    addOption(parser, name, help, valueName, fallback);
  };
  addCameraOptions(parser);
  option("seconds", "Length of the run.", "S", "20");
  option("link-slice",
         "Link N cameras per event-loop turn instead of all in one handler (0: all at once, as "
         "the Link command does).",
         "N", "0");
  option("flood",
         "A foreign host floods the data ports of the first N cameras with 64-byte datagrams "
         "for the whole run (0: no flood).",
         "N", "0");
  option("drain-ms", "Time left for datagrams in flight after the cameras stop.", "MS", "1500");
  option("camsim", "The stand-in camera program.", "PATH", "");
  option("label", "Name of the run in the result line.", "TEXT", "run");
  parser.process(app);

  LoadSettings settings = cameraSettings(parser);
  const int fps = integerOption(parser, "fps");
  const int seconds = integerOption(parser, "seconds");
  const int drainMs = integerOption(parser, "drain-ms");
  const int linkSlice = integerOption(parser, "link-slice");
  const int floodPorts = integerOption(parser, "flood");
  if (floodPorts < 0 || floodPorts > settings.cameras)
    failRun(QStringLiteral("--flood must be 0 to the number of cameras"));
  // At least one second of run keeps the elapsed time, by which the rates are divided, above zero.
  // A drain of 0 ms is allowed.
  if (fps < 1 || seconds < 1 || drainMs < 0)
    failRun(QStringLiteral("bad --fps, --seconds or --drain-ms"));
  const QString camsim = camsimProgram(parser);

  // The folder is deleted with its contents when main returns; the units are declared later and so
  // are gone by then.
  QTemporaryDir home;
  prepareProgramFolder(home, settings, kLinkAddress);
  QString error;
  QElapsedTimer settingsAge;
  // Started after the folder is prepared, so the files are at least as old as this clock says.
  settingsAge.start();

  const long rmemMax = receiveBufferLimitBytes();
  std::printf("run %s: %d cameras of type %d at %d fps for %d s, base port %d\n",
              qPrintable(parser.value(QStringLiteral("label"))), settings.cameras, settings.type,
              fps, seconds, settings.basePort);
  std::printf("  net.core.rmem_max %ld bytes; the data sockets ask for %d%s\n", rmemMax,
              CameraLink::kDataReceiveBufferBytes,
              rmemMax >= 0 && rmemMax < CameraLink::kDataReceiveBufferBytes
                  ? " and are capped by the kernel (net.core.rmem_max)"
                  : "");
  std::fflush(stdout);

  StandInProcess standIn;
  StandInProcess::Config sc = StandInProcess::configFor(camsim, settings, fps);
  // The settling wait and the linking come on top of the measured seconds, hence the margin: a 20
  // s run gives 80.
  sc.safetySeconds = seconds + 60;
  if (!standIn.start(sc, &error)) failRun(error);

  // The engine as the application builds it: one view record, 200 units,
  // the settings, the units' timers, then the Link command.
  ViewRecord view;
  g_pViewRecord = &view;
  view.initPaths(home.path());
  // The vector owns the units; the record is only given their addresses.
  std::vector<std::unique_ptr<CDlgLive>> units;
  for (int i = 0; i < ViewRecord::kCameraCount; ++i) {
    units.push_back(std::make_unique<CDlgLive>(i));
    view.m_pLive[i] = units.back().get();
  }
  LoadMainSettings(view, view.m_strIniPath);
  for (auto& unit : units) unit->OnInitDialog();
  view.m_bInspection = 1;

  // A plant's settings files were written long before the Link command; the
  // engine reads a file again on every relink while it is only seconds old.
  runEventLoopFor(
      static_cast<int>(std::max<qint64>(0, kSettledSettingsMs - settingsAge.elapsed())));
  UiStallProbe probe;
  probe.start();
  // About 40 timeouts of 5 ms pass here before the figures are cleared, so lateness from starting
  // up is not counted.
  runEventLoopFor(200);
  probe.reset();

  // This and cpu0 are the zero point of the wait and CPU figures, which therefore cover the
  // linking as well as the run, but not the building of the units.
  const double runDelay0 = threadRunDelaySeconds();
  const CpuSample cpu0 = sampleCpu();
  std::vector<int> toLink;
  for (int i = 0; i < ViewRecord::kCameraCount; ++i) {
    const CDlgLive& unit = *units[static_cast<size_t>(i)];
    // The same test as the Link button of CDlgIPSet: a port of 0 or an empty address means there
    // is nothing to link.
    if (unit.m_nPort != 0 && !unit.m_strIP.isEmpty()) toLink.push_back(i);
  }
  const auto linkOne = [&](int i) {
    view.m_bLink[i] = 1;
    units[static_cast<size_t>(i)]->Relink();
  };
  double longestSliceMs = 0;
  if (linkSlice <= 0) {
    // Nothing else on this thread gets a turn until the last camera is linked.
    for (int i : toLink) linkOne(i);
  } else {
    // One slice per event-loop turn: sockets, timers and workers run between.
    size_t next = 0;
    QEventLoop loop;
    // A std::function because the lambda has to name itself to queue its next turn. It refers to
    // locals by reference, which is sound because loop.exec() does not return before the last
    // slice. With 200 cameras and 30 a turn there are 7 turns, the last linking 20.
    std::function<void()> slice = [&] {
      const double begin = sampleCpu().wallSeconds;
      for (int k = 0; k < linkSlice && next < toLink.size(); ++k) linkOne(toLink[next++]);
      longestSliceMs = std::max(longestSliceMs, (sampleCpu().wallSeconds - begin) * 1000.0);
      // The timer goes back through the event loop where a direct call would not, so the probe can
      // tick between two slices.
      if (next < toLink.size())
        QTimer::singleShot(0, &loop, slice);
      else
        loop.quit();
    };
    // The first slice is queued too: a quit() made before exec() has no effect, and with few
    // cameras the first slice is also the last, so the loop would then never end.
    QTimer::singleShot(0, &loop, slice);
    loop.exec();
  }
  const CpuSample linked = sampleCpu();
  if (linkSlice <= 0) longestSliceMs = (linked.wallSeconds - cpu0.wallSeconds) * 1000.0;
  // The Link command in one handler is timed above; from here on the stalls
  // are those of watching the cameras. Sliced linking counts in the stalls.
  FloodSender flood;
  if (floodPorts > 0) {
    std::string floodError;
    if (!flood.start(kForeignAddress, kLinkAddress, settings.basePort, floodPorts, &floodError))
      failRun(QString::fromStdString(floodError));
  }
  // The reset also moves the probe's last tick to now, so the timeout held up by the linking
  // handler is not counted as late. It sets where the stall position is counted from as well: here
  // after the linking, but from before it when the linking is sliced.
  if (linkSlice <= 0) probe.reset();
  runEventLoopFor(seconds * 1000);
  flood.stop();
  // The CPU sample and the probe's figures are taken before the cameras are stopped, so neither
  // stopping them nor the drain counts in them.
  const CpuSample cpu1 = sampleCpu();
  const double runDelayMs = (threadRunDelaySeconds() - runDelay0) * 1000.0;
  const double stallMs = probe.maxLatenessMs();
  const double stallAtMs = probe.maxStallAtMs();
  const long over10 = probe.stallsOver10Ms(), over50 = probe.stallsOver50Ms();

  // A failure is kept until the units are unlinked and destroyed, and reported only then.
  const bool stoppedCleanly = standIn.stop(&error);
  // Datagrams still waiting in the sockets need turns of the event loop to be read, and the
  // workers need time for the last frames; counted at once, these would look lost.
  runEventLoopFor(drainMs);
  const EngineCounters e = collect(view, settings.cameras);
  // Asked before the links are stopped, because the kernel keeps the drop count with the socket
  // and it goes when the socket is closed.
  const UdpDrops drops =
      udpDrops(QString::fromLatin1(kLinkAddress), settings.basePort, settings.cameras);

  // The Unlink command, then the units go before the record.
  for (int i = 0; i < ViewRecord::kCameraCount; ++i) {
    // The flag is cleared before the link is stopped: a stopped camera whose flag is still set is
    // one the watchdog links again.
    view.m_bLink[i] = 0;
    units[static_cast<size_t>(i)]->StopLink();
  }
  units.clear();
  // The global points at a local of main, so it is cleared before that local goes, and after the
  // units that could use it.
  g_pViewRecord = nullptr;
  if (!stoppedCleanly) failRun(error);

  const StandInCounters& sent = standIn.total();
  // Linking and run together, without the drain. 30 s of CPU in 20 s of wall time give 1.5, which
  // several threads can reach; the figure for the UI thread alone stays at about 1 or below.
  const double wall = cpu1.wallSeconds - cpu0.wallSeconds;
  const double cpuPerSecond = (cpu1.processSeconds - cpu0.processSeconds) / wall;
  const double uiPerSecond = (cpu1.threadSeconds - cpu0.threadSeconds) / wall;
  const double linkMs = (linked.wallSeconds - cpu0.wallSeconds) * 1000.0;
  // The counters are made signed before subtracting; unsigned ones would wrap to a huge number if
  // more were processed than sent.
  const auto lost = static_cast<long long>(sent.frames) - static_cast<long long>(e.processed);
  const auto notProcessed =
      static_cast<long long>(e.completed) - static_cast<long long>(e.processed);
  // What is left after the frames accounted for at the links, so the three kinds of loss add up to
  // the total. With 1000 sent, 990 completed, 6 incomplete and 985 processed, 15 are lost: 6
  // incomplete, 4 never completed and 5 not processed.
  const long long neverCompleted = static_cast<long long>(sent.frames) -
                                   static_cast<long long>(e.completed) -
                                   static_cast<long long>(e.droppedIncomplete);
  int camerasWithLoss = 0;
  const auto& perCamera = standIn.perCamera();
  // Compared camera by camera, so that a surplus on one cannot hide a loss on another. The shorter
  // list ends the loop.
  for (size_t i = 0; i < perCamera.size() && i < e.processedPerCamera.size(); ++i)
    if (perCamera[i].frames > e.processedPerCamera[i]) ++camerasWithLoss;
  const double peakMiB = peakResidentMiB();

  std::printf(
      "  stand-in: %llu frames sent in %llu datagrams (%llu send failures, %llu frame slots "
      "skipped)\n",
      static_cast<unsigned long long>(sent.frames), static_cast<unsigned long long>(sent.datagrams),
      static_cast<unsigned long long>(sent.sendFailures),
      static_cast<unsigned long long>(sent.skippedFrames));
  std::printf(
      "  links: %llu frames completed, %llu processed by the frame workers; %llu foreign "
      "datagrams; at most %d datagrams read in one turn\n",
      static_cast<unsigned long long>(e.completed), static_cast<unsigned long long>(e.processed),
      static_cast<unsigned long long>(e.foreign), e.largestDrain);
  if (floodPorts > 0)
    std::printf("  flood: %llu datagrams from %s to the data ports of %d cameras (%.0f a second)\n",
                static_cast<unsigned long long>(flood.sent()), kForeignAddress, floodPorts,
                flood.sent() / wall);
  // The passes were read after the drain, so its time is added to the divisor: 86000 passes in 20
  // s plus 1.5 s over 200 cameras are 20 a second each.
  std::printf("  units: %llu worker passes (%.1f a second per camera)\n",
              static_cast<unsigned long long>(e.unitPasses),
              e.unitPasses / (wall + drainMs / 1000.0) / settings.cameras);
  std::printf(
      "  lost frames: %lld (%d cameras): incomplete at a frame start %llu, never completed %lld, "
      "completed but not processed %lld\n",
      lost, camerasWithLoss, static_cast<unsigned long long>(e.droppedIncomplete), neverCompleted,
      notProcessed);
  std::printf("  kernel drops on the engine's %d sockets: %llu datagrams\n", drops.sockets,
              static_cast<unsigned long long>(drops.drops));
  std::printf("  engine CPU: %.3f s a second (UI thread %.3f); peak resident %.1f MiB\n",
              cpuPerSecond, uiPerSecond, peakMiB);
  if (linkSlice <= 0) {
    std::printf(
        "  UI thread: Link command %.1f ms (one handler); longest stall after it %.1f ms, %.0f ms "
        "after it ended (%ld over 10 ms, %ld over 50 ms); it waited %.0f ms in all for a CPU\n",
        linkMs, stallMs, stallAtMs, over10, over50, runDelayMs);
  } else {
    std::printf(
        "  UI thread: linked %d a turn in %.1f ms, longest turn %.1f ms; longest stall %.1f ms, "
        "%.0f ms after linking began (%ld over 10 ms, %ld over 50 ms); it waited %.0f ms in all "
        "for a CPU\n",
        linkSlice, linkMs, longestSliceMs, stallMs, stallAtMs, over10, over50, runDelayMs);
  }
  // The figures again as key=value pairs on one line. Here drain is the most datagrams read in one
  // turn, not the --drain-ms option, and kdrops is the kernel's count.
  std::printf(
      "RESULT label=%s cameras=%d type=%d fps=%d seconds=%d sent=%llu completed=%llu "
      "processed=%llu "
      "lost=%lld incomplete=%llu never=%lld unprocessed=%lld kdrops=%llu unitpasses=%llu "
      "cpu=%.3f uicpu=%.3f rssmib=%.1f linkms=%.1f stallms=%.1f flood=%llu foreign=%llu drain=%d\n",
      qPrintable(parser.value(QStringLiteral("label"))), settings.cameras, settings.type, fps,
      seconds, static_cast<unsigned long long>(sent.frames),
      static_cast<unsigned long long>(e.completed), static_cast<unsigned long long>(e.processed),
      lost, static_cast<unsigned long long>(e.droppedIncomplete), neverCompleted, notProcessed,
      static_cast<unsigned long long>(drops.drops), static_cast<unsigned long long>(e.unitPasses),
      cpuPerSecond, uiPerSecond, peakMiB, linkMs, stallMs,
      static_cast<unsigned long long>(flood.sent()), static_cast<unsigned long long>(e.foreign),
      e.largestDrain);
  std::fflush(stdout);
  return 0;
}
