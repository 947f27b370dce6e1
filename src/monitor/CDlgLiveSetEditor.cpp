// The set-up window's ROI and mask editor: mouse and keys on the picture,
// the ROI list, saving the tables, and the overlays of the live picture.
#include <QTableWidget>
#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/ViewRecord.h"
#include "monitor/CDlgLiveSet.h"
#include "platform/TextNumber.h"

void CDlgLiveSet::OnLButtonDown(unsigned flags, QPoint at) {
  (void)flags;
  (void)at;
}

void CDlgLiveSet::OnMouseMove(unsigned flags, QPoint at) {
  (void)flags;
  (void)at;
}

void CDlgLiveSet::OnLButtonUp(unsigned flags, QPoint at) {
  (void)flags;
  (void)at;
}

void CDlgLiveSet::OnEditorKey(int key) { (void)key; }

void CDlgLiveSet::OnNMClickRoiList() {}

void CDlgLiveSet::OnNMDblclkRoiList() {}

void CDlgLiveSet::FillRoiList() {
  CDlgLive* u = unit();
  CameraLink* l = link();
  if (!u || !l) return;
  RoiSetting rois[kRoiSlots];
  float references[kRoiSlots];
  {
    std::lock_guard<std::mutex> hold(u->m_lock);
    std::copy(l->rois().begin(), l->rois().end(), rois);
    std::copy(std::begin(u->m_fDeltaRef), std::end(u->m_fDeltaRef), references);
  }
  const bool deltaUse = view_.m_bDeltaUse != 0;
  roiList_->clearContents();
  roiList_->setRowCount(kRoiSlots);
  auto cell = [this](int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    roiList_->setItem(row, column, item);
  };
  for (int k = 0; k < kRoiSlots; ++k) {
    cell(k, 0, QString::number(k + 1));
    const RoiSetting& r = rois[k];
    if (!r.ENABLE) continue;
    cell(k, 1, QStringLiteral("(%1,%2) (%3,%4)").arg(r.SX).arg(r.SY).arg(r.EX).arg(r.EY));
    cell(k, 2,
         r.MODE == 0   ? QStringLiteral("MAX")
         : r.MODE == 1 ? QStringLiteral("MIN")
                       : QStringLiteral("AVG"));
    cell(k, 3, textnum::fixed(r.LV1, 1));
    cell(k, 4, textnum::fixed(r.LV2, 1));
    cell(k, 5, deltaUse ? textnum::fixed(references[k], 1) : QStringLiteral("-"));
  }
}

void CDlgLiveSet::SaveRoiSettings() {}

void CDlgLiveSet::OnBnClickedAllRoiDelete() {}

void CDlgLiveSet::OnBnClickedRoiSave() {}

void CDlgLiveSet::OnBnClickedRoiMode() {}

void CDlgLiveSet::OnBnClickedMaskMode() {}

void CDlgLiveSet::DrawMasks(cv::Mat& display, const SetupFrame& frame) {
  (void)display;
  (void)frame;
}

void CDlgLiveSet::DrawRois(cv::Mat& display, const SetupFrame& frame) {
  (void)display;
  (void)frame;
}
