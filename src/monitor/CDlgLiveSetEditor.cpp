// The set-up window's ROI and mask editor: mouse and keys on the picture,
// the ROI list, saving the tables, and the overlays of the live picture.
// The editing itself is RoiEditor's; this file connects it to the window.
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <algorithm>
#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/ViewRecord.h"
#include "monitor/CDlgLiveSet.h"
#include "monitor/CDlgTemp.h"
#include "monitor/RoiListText.h"
#include "monitor/RoiOverlay.h"
#include "monitor/SaveRoiTables.h"
#include "platform/MessageService.h"
#include "platform/SettingsNotSaved.h"
#include "widgets/WindowOrder.h"

CDlgLive* CDlgLiveSet::editedUnit() { return link() ? unit() : nullptr; }
int CDlgLiveSet::editorAccessLevel() const { return view_.AccessLevel.load(); }
bool CDlgLiveSet::editorKorean() const { return view_.m_nLang != 0; }
bool CDlgLiveSet::editorMaskMode() const { return maskMode_->isChecked(); }
int CDlgLiveSet::editorPasses() const { return m_nPassesSinceShown; }
int CDlgLiveSet::editorPictureWidth() const { return kPictureWidth; }
int CDlgLiveSet::editorPictureHeight() const { return kPictureHeight; }

void CDlgLiveSet::OnLButtonDown(unsigned, QPoint at) { editor_.OnLButtonDown(at.x(), at.y()); }

bool CDlgLiveSet::editorAsk(const QString& question) {
  // One dialog at a time: a question of the editor while another window's
  // dialog runs brings that one forward instead, and counts as Cancel.
  if (forwardRunningDialog(this)) return false;
  return messageBox(question, QString(), MsgButtons::OkCancel, MsgIcon::Question) == MsgAnswer::Ok;
}

void CDlgLiveSet::OnMouseMove(unsigned flags, QPoint at) {
  editor_.OnMouseMove(at.x(), at.y(), flags == kMkLButton);
}

void CDlgLiveSet::OnLButtonUp(unsigned, QPoint at) { editor_.OnLButtonUp(at.x(), at.y()); }

void CDlgLiveSet::OnEditorKey(int key) {
  switch (key) {
    case Qt::Key_Left:
      editor_.OnArrowKey(-1, 0);
      break;
    case Qt::Key_Right:
      editor_.OnArrowKey(1, 0);
      break;
    case Qt::Key_Up:
      editor_.OnArrowKey(0, -1);
      break;
    case Qt::Key_Down:
      editor_.OnArrowKey(0, 1);
      break;
    case Qt::Key_Delete:
      editor_.OnDeleteKey();
      break;
    default:
      break;
  }
}

void CDlgLiveSet::OnNMClickRoiList() {
  const int row = roiList_->currentRow();
  if (row < 0) return;
  // The list holds ROIs: a click edits one, so the editor turns to them.
  if (!roiMode_->isChecked()) {
    roiMode_->setChecked(true);
    OnBnClickedRoiMode();
  }
  editor_.SelectForEdit(row, false);
}

void CDlgLiveSet::OnNMDblclkRoiList() {
  const int row = roiList_->currentRow();
  if (row < 0 || row >= kRoiSlots || !link()) return;
  {
    CDlgTemp dlg(view_, m_nCamIndex, row, this);
    runModal(dlg);
  }
  FillRoiList();  // itself skipped when the link went while the dialog was open
}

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
  for (int k = 0; k < kRoiSlots; ++k) {
    const QStringList row = RoiListRow(k, rois[k], references[k], deltaUse);
    for (int column = 0; column < row.size(); ++column) {
      if (row[column].isEmpty()) continue;
      auto* item = new QTableWidgetItem(row[column]);
      item->setTextAlignment(Qt::AlignCenter);
      roiList_->setItem(k, column, item);
    }
  }
}

void CDlgLiveSet::SaveRoiSettings() {
  CDlgLive* u = editedUnit();
  // The edits stay in effect in the camera's tables either way; the operator
  // learns that the files do not hold them.
  if (u && !SaveRoiTables(*u, view_.m_strIniPath, view_.m_strRoiPath))
    tellSettingsNotSaved(view_.m_nLang);
}

void CDlgLiveSet::OnBnClickedAllRoiDelete() { editor_.OnDeleteAll(); }

void CDlgLiveSet::OnBnClickedRoiSave() { SaveRoiSettings(); }

void CDlgLiveSet::OnBnClickedRoiMode() {
  allDelete_->setText(QStringLiteral("All ROI delete"));
  editor_.ClearSelection();
}

void CDlgLiveSet::OnBnClickedMaskMode() {
  allDelete_->setText(QStringLiteral("All Mask delete"));
  editor_.ClearSelection();
}

void CDlgLiveSet::DrawMasks(cv::Mat& display, const SetupFrame& frame) {
  roioverlay::DrawMasks(display, frame.cell, frame.mask, editor_, maskMode_->isChecked());
}

void CDlgLiveSet::DrawRois(cv::Mat& display, const SetupFrame& frame) {
  roioverlay::DrawRois(display, frame.cell, editor_, maskMode_->isChecked());
}
