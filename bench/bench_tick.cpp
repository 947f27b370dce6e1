// One round of unit ticks for all 200 cameras (what the UI thread does every
// 66 ms): all unlinked, and all linked, connected and alarming with their
// popups up, Siemens frames on and the SMS still counting. The outputs do
// nothing, so this is the tick's own cost; drawing and sends are the
// windows' and links' (bench_cell has the drawing).
//
// Reports us per round of 200 ticks.

#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <QCoreApplication>
#include <memory>
#include <mutex>

#include "camera/AlarmOutputs.h"
#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"
#include "platform/AlarmSound.h"

namespace {

class QuietOutputs : public AlarmOutputs {
 public:
  void SendCheckerSwitch(int, bool) override {}
  void SendAlarmToLinks() override {}
};

struct Plant {
  explicit Plant(bool alarming) {
    g_pViewRecord = &view;
    view.m_pAlarmOutputs = &outputs;
    view.m_bSiemensUse = 1;
    view.m_Sms.m_nMax = 1000000;  // counting all the time, never sending
    for (int k = 0; k < ViewRecord::kCameraCount; ++k) {
      units[k] = std::make_unique<CDlgLive>(k);
      view.m_pLive[k] = units[k].get();
      if (!alarming) continue;
      CDlgLive& unit = *units[k];
      unit.m_nType = 80;
      unit.m_nMainCell = k % 16;
      unit.Relink();
      unit.OnCameraEvent(10, 0);
      std::lock_guard<std::mutex> hold(unit.m_lock);
      unit.m_nAlarmLevel = 2;
      unit.m_bAlarmActive = 1;
    }
  }
  ~Plant() {
    for (auto& unit : units) unit.reset();
    g_pViewRecord = nullptr;
  }

  ViewRecord view;
  QuietOutputs outputs;
  RecordingSoundPlayer sounds;
  std::unique_ptr<CDlgLive> units[ViewRecord::kCameraCount];
};

void runRounds(benchmark::State& state, bool alarming) {
  Plant plant(alarming);
  for (auto _ : state) {
    for (auto& unit : plant.units) unit->OnUnitTick();
    plant.sounds.played.clear();
  }
  state.SetItemsProcessed(state.iterations() * ViewRecord::kCameraCount);
}

void BM_TickRoundUnlinked(benchmark::State& state) { runRounds(state, false); }
void BM_TickRoundAlarming(benchmark::State& state) { runRounds(state, true); }

BENCHMARK(BM_TickRoundUnlinked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickRoundAlarming)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QCoreApplication>(argc, argv); }
