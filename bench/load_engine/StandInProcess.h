#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "LoadSettings.h"

// The exit counters camsim prints for one camera (or the total).
struct StandInCounters {
  uint64_t frames = 0;
  uint64_t datagrams = 0;
  uint64_t sendFailures = 0;
  uint64_t skippedFrames = 0;
};

// The stand-in cameras in a process of their own, so that their CPU is not
// the engine's. The child gets SIGTERM when this process dies, whatever the
// way, and quits by itself after its --seconds in any case.
class StandInProcess {
 public:
  struct Config {
    QString program;  // path of camsim
    int cameras = 1;
    int type = 160;
    int basePort = 45300;
    double framesPerSecond = 15.0;
    QString address;
    int safetySeconds = 600;  // the child's own limit
    QString cpus;             // "2" or "2,3": the CPUs it may run on (taskset); empty: any
  };
  // The stand-in `program` for the cameras of `settings`, at `fps`.
  static Config configFor(const QString& program, const LoadSettings& settings, int fps);

  ~StandInProcess();

  // Starts camsim and waits (running the event loop) until every camera has
  // bound its port. False, with `error` set, when it fails or exits first.
  bool start(const Config& config, QString* error);
  // Asks camsim to stop (SIGTERM), waits for it while the event loop runs,
  // and parses the counters it prints at exit. False when it has to be
  // killed or prints no total.
  bool stop(QString* error);
  // Last resort: SIGKILL and reap.
  void kill();

  qint64 pid() const { return process_.processId(); }
  const StandInCounters& total() const { return total_; }
  const std::vector<StandInCounters>& perCamera() const { return cameras_; }

 private:
  bool waitFor(const std::function<bool()>& done, int timeoutMs);
  void parseCounters();

  QProcess process_;
  QByteArray output_;
  StandInCounters total_;
  std::vector<StandInCounters> cameras_;
};
