// The drawing of one grid cell from a camera unit whose records are hostile:
// ROI and mask corners, levels, results and positions of any value, display
// options and visible alignment as a settings file or a camera reply may set
// them, a visible image of any size; the picture, the overlays, the dots and
// the colour bar of a cell of any size and layout, as both grids draw them.
//
// Input: set-up bytes (sensor, visible image, grid, flags), the cell and
// visible sizes, the grid's COLOR and FONTSIZE, whether the frame is old, the unit's options,
// alignment, 10 masks, 20 ROIs with their results, and what is left as the thermal image's pixels.
#include <QCoreApplication>
#include <algorithm>
#include <opencv2/core.hpp>

#include "FuzzSupport.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "monitor/CellPicture.h"
#include "monitor/CellSource.h"
#include "monitor/GridLayout.h"
#include "monitor/LabelCache.h"

namespace {

// One linked camera per sensor size (without sockets) for the process; each
// input sets every field the drawing reads.
CDlgLive& unitFor(int sensor) {
  static CDlgLive* units[3] = {};
  static constexpr int kTypes[3] = {80, 160, 384};
  CDlgLive*& unit = units[sensor];
  if (!unit) {
    unit = new CDlgLive(sensor);
    unit->m_nType = kTypes[sensor];
    unit->StartLink();
  }
  return *unit;
}

void fillUnit(CDlgLive& unit, fuzzsupport::Reader& in, bool visible, cv::Size visibleSize) {
  std::lock_guard<std::mutex> hold(unit.m_lock);
  CameraLink& link = *unit.m_pLink;
  unit.m_bDual = visible ? 1 : 0;
  unit.m_nOptionA = in.i32();
  unit.m_nOptionA2 = unit.m_nOptionA;
  unit.m_nOptionP = in.i32();
  unit.m_nOptionM = in.i32();
  unit.m_nOptionLV = in.i32();
  unit.m_bAuto = in.u8() & 1;
  unit.m_fManualL = in.f32();
  unit.m_fManualH = in.f32();
  unit.m_nAlarmLevel = in.i32();
  unit.m_nWatchdog = in.i32();
  link.alignment() = VisibleAlignment{in.i32(), in.i32(), in.i32()};
  for (int m = 0; m < kMaskSlots; ++m) {
    unit.m_bMaskEnable[m] = in.u8() & 1;
    unit.m_Mask[m] = MaskRect{in.i32(), in.i32(), in.i32(), in.i32()};
  }
  for (int k = 0; k < kRoiSlots; ++k) {
    RoiSetting& r = link.rois()[size_t(k)];
    r.ENABLE = in.u8() & 1;
    r.MODE = in.i32();
    r.SX = in.i32();
    r.SY = in.i32();
    r.EX = in.i32();
    r.EY = in.i32();
    r.LV1 = in.f32();
    r.LV2 = in.f32();
    unit.m_fRoiMax[k] = in.f32();
    unit.m_fRoiMin[k] = in.f32();
    unit.m_fRoiAvg[k] = in.f32();
    unit.m_ptRoiMax[k] = PixelPos{in.i32(), in.i32()};
    unit.m_ptRoiMin[k] = PixelPos{in.i32(), in.i32()};
  }
  unit.m_matThermal.create(unit.m_nHeight, unit.m_nWidth, CV_8UC1);
  const QByteArray pixels = in.rest();
  for (size_t i = 0; i < unit.m_matThermal.total(); ++i)
    unit.m_matThermal.data[i] =
        pixels.isEmpty() ? uint8_t(i) : uint8_t(pixels[qsizetype(i % size_t(pixels.size()))]);
  if (visible) {
    unit.m_matVisible.create(visibleSize, CV_8UC3);
    cv::RNG rng(uint64_t(visibleSize.area()));
    rng.fill(unit.m_matVisible, cv::RNG::UNIFORM, 0, 256);
  } else {
    unit.m_matVisible.release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::Reader in(data, size);
  const uint8_t setup = in.u8();
  const int layout = gridlayout::normalizeCode(in.u8());
  const bool visible = (setup & 4) != 0;
  const bool subWindow = (setup & 8) != 0;
  // Cells as the grids lay them out: up to a full screen, at least a few pixels.
  const cv::Size cellSize(8 + in.u16() % 1913, 8 + in.u16() % 1073);
  // Visible images as the cameras send them: up to 1600 wide.
  const cv::Size visibleSize(1 + in.u16() % 1600, 1 + in.u16() % 1200);
  CellStyle style;
  style.image = cellSize;
  style.pictureWidth = cellSize.width + (subWindow ? 40 : 30);
  style.barWidth = subWindow ? 49 : 29;
  style.barColumns = subWindow ? 39 : 28;
  style.paletteEnd = subWindow ? 255 : 256;
  style.colorSetting = in.i32();
  style.fontSize = in.i32();
  style.nuvat = (setup & 16) != 0;
  style.lightDot = !subWindow;
  style.largeCells = gridlayout::isLargeCellLayout(layout);
  const bool stale = (in.u8() & 1) != 0;
  LabelCache labels;

  CDlgLive& unit = unitFor((setup & 3) % 3);
  fillUnit(unit, in, visible, visibleSize);
  {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    unit.m_bEventRec = setup >> 5 & 1;
    unit.m_bAlwaysRec = setup >> 6 & 1;
    unit.m_bUserRec = setup >> 7 & 1;
    unit.m_bLightState = setup >> 5 & 1;
  }

  // As a unit worker makes the picture for a grid's cell.
  style.look = cellLookOf(unit, subWindow ? unit.m_nOptionA2 : unit.m_nOptionA);
  CellSource source;
  copyCellFrame(unit, true, source);
  applyLook(source, style.look);
  CellPictureScratch scratch;
  makeCellPicture(source, style, stale, scratch, &labels);
  return 0;
}
