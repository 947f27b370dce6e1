// Resident memory of the process with 200 camera units, idle and then all
// linked to 384x288 cameras (links made without sockets).
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <QCoreApplication>
#include <fstream>
#include <memory>
#include <string>

#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"

namespace {

// A field of /proc/self/status in MiB: VmRSS is everything resident,
// RssAnon the heap and stacks without the mapped libraries.
double statusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string key = std::string(field) + ":";
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
  return -1.0;
}
double residentMiB() { return statusMiB("VmRSS"); }

void report(benchmark::State& state, double before) {
  state.counters["rss_MiB"] = residentMiB();
  state.counters["anon_MiB"] = statusMiB("RssAnon");
  state.counters["added_MiB"] = residentMiB() - before;
}

std::unique_ptr<CDlgLive> g_units[ViewRecord::kCameraCount];

void BM_IdleUnits(benchmark::State& state) {
  const double before = residentMiB();
  for (auto _ : state) {
    for (int i = 0; i < ViewRecord::kCameraCount; ++i) {
      g_units[i] = std::make_unique<CDlgLive>(i);
      g_units[i]->OnInitDialog();
    }
  }
  report(state, before);
}
BENCHMARK(BM_IdleUnits)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LinkedUnits(benchmark::State& state) {
  const double before = residentMiB();
  for (auto _ : state) {
    for (auto& unit : g_units) {
      unit->m_nType = 384;
      unit->Relink();  // port 0: the link is made and initialised, nothing is bound
    }
    // One pass each, so that every buffer a pass touches is resident.
    for (auto& unit : g_units) unit->LiveThreadProc();
  }
  report(state, before);
  for (auto& unit : g_units) unit.reset();
}
BENCHMARK(BM_LinkedUnits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QCoreApplication>(argc, argv); }
