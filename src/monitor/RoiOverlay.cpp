/*
 * Draws the editing overlays in place on a finished picture. Table items are stored in sensor
 * pixels, so both entry points first build a geometry from the source and the display, then scale
 * corners through it. They read the tables from the copied source, but the selection, the grabbed
 * corner and the draft from the live editor. DrawMasks darkens whatever is already on the display,
 * so ROIs drawn before it would be shaded too.
 */
#include "monitor/RoiOverlay.h"

#include <QString>
#include <opencv2/imgproc.hpp>

#include "camera/BgrColors.h"
#include "camera/DrawTextToImage.h"
#include "monitor/CellPainter.h"
#include "monitor/RoiEditGeometry.h"
#include "monitor/RoiEditor.h"

namespace roioverlay {
namespace {

using namespace bgr;
constexpr int kTextHeight = 15;
constexpr int kMaskShade = 40;

// A sensor size of 0 or below is replaced by 1, so the scaling is not handed an empty sensor.
RoiEditGeometry geometryOf(const cv::Mat& display, const CellSource& source) {
  RoiEditGeometry g;
  g.sensorW = source.sensorWidth > 0 ? source.sensorWidth : 1;
  g.sensorH = source.sensorHeight > 0 ? source.sensorHeight : 1;
  g.pictureW = display.cols;
  g.pictureH = display.rows;
  return g;
}

// Picture rectangle of an item's sensor corners.
struct Box {
  int x1, y1, x2, y2;
};
// Corners are scaled one by one and not reordered, so corner indexes keep their meaning for the
// handles.
Box boxOf(const RoiEditGeometry& g, int sx, int sy, int ex, int ey) {
  return {g.pictureX(sx), g.pictureY(sy), g.pictureX(ex), g.pictureY(ey)};
}

// Handles in corner order: (x1, y1), (x1, y2), (x2, y2), (x2, y1).
void drawHandles(cv::Mat& display, const Box& b, int grabbed) {
  const cv::Point at[4] = {{b.x1, b.y1}, {b.x1, b.y2}, {b.x2, b.y2}, {b.x2, b.y1}};
  // With grabbed at -1 no index matches and all four handles stay yellow; with 2, the handle at
  // (x2, y2) turns red.
  for (int c = 0; c < 4; ++c) cv::circle(display, at[c], 4, c == grabbed ? kRed : kYellow, 5);
}

void text(cv::Mat& display, const QString& s, int x, int y, const cv::Scalar& colour) {
  DrawTextToImage(display, display, s, kTextHeight, x, y, colour);
}

}  // namespace

void DrawMasks(cv::Mat& display, const CellSource& source, const cv::Mat& maskImage,
               const RoiEditor& editor, bool maskMode) {
  if (display.empty()) return;
  const RoiEditGeometry g = geometryOf(display, source);
  for (int m = 0; m < kMaskSlots; ++m) {
    // The enable flag decides what is drawn, not the item count, so the loop visits the whole
    // table.
    if (!source.maskEnable[m]) continue;
    const MaskRect& r = source.masks[m];
    const Box b = boxOf(g, r.left, r.top, r.right, r.bottom);
    // selection(true) gives -1 while the selected slot belongs to the ROI table, so a selected ROI
    // 3 does not highlight mask 3.
    const bool selected = maskMode && m == editor.selection(true);
    cellpainter::DrawRect(display, 2, b.x1, b.y1, b.x2, b.y2, selected ? kWhite : kLightGrey);
    if (selected && editor.m_bEdit) drawHandles(display, b, editor.m_nGrabbed);
  }
  const RoiEditor::Draft& d = editor.draft();
  if (d.active && d.mask) {
    const Box b = boxOf(g, d.sx, d.sy, d.ex, d.ey);
    cellpainter::DrawRect(display, 2, b.x1, b.y1, b.x2, b.y2, kLightGrey);
  }
  if (maskImage.empty()) return;
  cv::Mat covered;
  // Linear resizing leaves in-between values along a mask's edge, and the subtraction takes any
  // non-zero value as covered. A quarter of the way from 0 to 200 gives 50, which is still
  // darkened, so the shade can reach slightly past the edge.
  cv::resize(maskImage, covered, display.size(), 0, 0, cv::INTER_LINEAR);
  // Saturating: a channel below 40 becomes 0.
  cv::subtract(display, cv::Scalar::all(kMaskShade), display, covered);
}

void DrawRois(cv::Mat& display, const CellSource& source, const RoiEditor& editor, bool maskMode) {
  if (display.empty()) return;
  // The marker -1000 has an exact float value, so a plain comparison is enough to detect it.
  if (editor.m_fCursorTemp != RoiEditor::kNoTemperature)
    text(display, QString::asprintf(".%.1f", editor.m_fCursorTemp), editor.m_ptCursor.x() - 2,
         editor.m_ptCursor.y() - 8, kGreen);
  const RoiEditGeometry g = geometryOf(display, source);
  for (int k = 0; k < kRoiSlots; ++k) {
    const RoiSetting& roi = source.rois[k];
    if (!roi.ENABLE) continue;
    const Box b = boxOf(g, roi.SX, roi.SY, roi.EX, roi.EY);
    const bool selected = !maskMode && k == editor.selection(false);
    const cv::Scalar& label = selected ? kRed : kYellow;
    cellpainter::DrawRect(display, 1, b.x1, b.y1, b.x2, b.y2, label);
    if (selected && editor.m_bEdit) drawHandles(display, b, editor.m_nGrabbed);
    if (source.look.optionM) {
      // The result arrays share the ROI's slot index, and the extreme positions are sensor pixels
      // that need the same scaling as the corners.
      const PixelPos& hi = source.roiMaxPos[k];
      const PixelPos& lo = source.roiMinPos[k];
      cellpainter::DrawMarker(display, {g.pictureX(hi.x), g.pictureY(hi.y)}, kRed);
      cellpainter::DrawMarker(display, {g.pictureX(lo.x), g.pictureY(lo.y)}, kBlue);
      text(display, QString::number(k + 1), b.x1, b.y1, label);
      text(display,
           QString::asprintf("(%.1f,%.1f,%.1f)", source.roiMax[k], source.roiMin[k],
                             source.roiAvg[k]),
           b.x1, b.y2 - 20, kWhite);
    }
    if (source.look.optionLV)
      text(display, QString::asprintf("%d(W=%.1f,D=%.1f)", k + 1, roi.LV1, roi.LV2), b.x1, b.y1,
           label);
  }
  // The draft's own mask flag, not maskMode, decides which of the two functions draws it.
  const RoiEditor::Draft& d = editor.draft();
  if (d.active && !d.mask) {
    const Box b = boxOf(g, d.sx, d.sy, d.ex, d.ey);
    cellpainter::DrawRect(display, 1, b.x1, b.y1, b.x2, b.y2, kYellow);
  }
}

}  // namespace roioverlay
