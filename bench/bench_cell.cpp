#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <QApplication>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>

#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/ViewRecord.h"
#include "monitor/CDlgView.h"
#include "monitor/CellPictureBoard.h"

// One grid cell of a 384x288 camera: copy under the camera lock, palette
// colouring, resize into the cell, masks, ROI outlines with markers, values
// and level labels, recording dots, colour bar with its labels, the picture as
// the cell shows it (made by the unit's worker); then what the window thread
// does with it: take it, and paint the grid.
//
// Reported: the time per cell, and `core_share`, the share of one core that a
// full page of such cells at 15 frames a second takes (49 cells for layout 7,
// one for layout 1). With `vary` 1 every pass shows new ROI values, so their
// labels are rendered afresh each time (the worst case for the label cache);
// with 0 the values stand still, as they do on a steady plant.

namespace {

struct Rig {
  explicit Rig(int rois) {
    view.m_nWorkRight = 1920;  // a full-HD desktop: the grid is 1305 x 765
    view.m_nWorkBottom = 1080;
    unit = std::make_unique<CDlgLive>(0);
    view.m_pLive[0] = unit.get();
    link = std::make_unique<CameraLink>(nullptr, &unit->m_lock, 0);
    link->Initialize(384, 288);
    unit->m_pLink = link.get();
    unit->m_nWidth = 384;
    unit->m_nHeight = 288;
    unit->m_matThermal.create(288, 384, CV_8UC1);
    cv::RNG rng(7);
    rng.fill(unit->m_matThermal, cv::RNG::UNIFORM, 0, 256);
    unit->m_nOptionP = 7;
    unit->m_nOptionM = 1;
    unit->m_nOptionLV = 1;
    unit->m_bEventRec = 1;
    unit->m_fMax = 80.0f;
    unit->m_fMin = 20.0f;
    unit->m_Mask[0] = {300, 200, 350, 250};
    unit->m_bMaskEnable[0] = 1;
    std::lock_guard<std::mutex> hold(unit->m_lock);
    for (int k = 0; k < rois; ++k) {
      RoiSetting& r = link->rois()[k];
      r.ENABLE = 1;
      r.SX = 10 + (k % 5) * 70;
      r.SY = 10 + (k / 5) * 65;
      r.EX = r.SX + 60;
      r.EY = r.SY + 55;
      r.MODE = k % 3;
      unit->m_fRoiMax[k] = 55.5f + k;
      unit->m_fRoiAvg[k] = 40.1f + k;
      unit->m_ptRoiMax[k] = {r.SX + 20, r.SY + 20};
      unit->m_ptRoiMin[k] = {r.SX + 40, r.SY + 30};
    }
  }
  ~Rig() { unit->m_pLink = nullptr; }

  ViewRecord view;
  std::unique_ptr<CDlgLive> unit;
  std::unique_ptr<CameraLink> link;
};

// The unit worker's step for one cell: the copy under the camera lock, then
// the whole picture (base image, overlays, colour bar, the cell as shown) in
// a new frame's values. Off the window thread; `core_share` is what a page of
// such cells at 15 frames a second takes of all cores together.
void BM_MakeCellPicture(benchmark::State& state) {
  const int layout = static_cast<int>(state.range(0));
  const int rois = static_cast<int>(state.range(1));
  const bool vary = state.range(2) != 0;
  Rig rig(rois);
  CDlgView grid(rig.view);
  grid.SetLayout(layout);
  cv::RNG rng(11);
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> hold(rig.unit->m_lock);
      ++rig.unit->m_nFrameNumber;
      if (vary) {
        for (int k = 0; k < rois; ++k) {
          rig.unit->m_fRoiMax[k] = rng.uniform(20.0f, 120.0f);
          rig.unit->m_fRoiAvg[k] = rng.uniform(20.0f, 120.0f);
        }
      }
    }
    rig.unit->MakeCellPictures();
  }
  state.counters["cell_w"] = grid.imageWidth();
  state.counters["cell_h"] = grid.imageHeight();
  state.counters["core_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / (grid.cellsPerPage() * 15.0),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MakeCellPicture)
    ->ArgNames({"layout", "rois", "vary"})
    ->Args({7, 0, 0})
    ->Args({7, 4, 0})
    ->Args({7, 4, 1})
    ->Args({7, 20, 0})
    ->Args({7, 20, 1})
    ->Args({1, 4, 0})
    ->Args({1, 20, 1})
    ->Unit(benchmark::kMicrosecond);

// What the window thread does per cell and tick when a new picture is there:
// take it, colour the panels, ask for the repaint. `core_share` is the share
// of the window thread that a page of such cells at 15 frames a second takes.
void BM_ShowCellPicture(benchmark::State& state) {
  const int layout = static_cast<int>(state.range(0));
  Rig rig(4);
  CDlgView grid(rig.view);
  grid.SetLayout(layout);
  grid.DrawCamera(0);
  for (auto _ : state) {
    // A new picture from the worker, outside the time measured.
    state.PauseTiming();
    {
      std::lock_guard<std::mutex> hold(rig.unit->m_lock);
      ++rig.unit->m_nFrameNumber;
    }
    rig.unit->MakeCellPictures();
    state.ResumeTiming();
    grid.DrawCamera(0);
    benchmark::DoNotOptimize(grid.cellPicture(0).constBits());
  }
  state.counters["core_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / (grid.cellsPerPage() * 15.0),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ShowCellPicture)->ArgNames({"layout"})->Arg(7)->Arg(1)->Unit(benchmark::kMicrosecond);

// The window thread's paint of a whole grid of finished pictures (what each
// repaint of every cell costs it).
void BM_PaintGrid(benchmark::State& state) {
  const int layout = static_cast<int>(state.range(0));
  Rig rig(4);
  CDlgView grid(rig.view);
  grid.SetLayout(layout);
  grid.DrawCamera(0);
  rig.unit->MakeCellPictures();
  grid.DrawCamera(0);
  QImage screen(grid.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    grid.render(&screen);
    benchmark::DoNotOptimize(screen.constBits());
  }
  // Seconds of window thread per second for 15 repaints of the whole grid.
  state.counters["core_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 15.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaintGrid)->ArgNames({"layout"})->Arg(7)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QApplication>(argc, argv); }
