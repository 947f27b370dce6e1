/*
 * Edits one ROI's levels and mode directly in the ROI table of the camera's link. Opening, OK and
 * the full-screen button each ask unit() for a usable camera and then hold the link's lock only
 * while they touch the entry. The constructor fills the controls from a copy of the entry; OK
 * writes two levels and the mode back, while the full-screen button writes the corners at once,
 * independent of OK.
 */
#include "monitor/CDlgTemp.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <mutex>
#include <optional>

#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/RoiSetting.h"
#include "camera/ViewRecord.h"
#include "monitor/DialogEnterKey.h"
#include "platform/MessageService.h"
#include "platform/TextNumber.h"

CDlgTemp::CDlgTemp(ViewRecord& view, int camera, int roi, QWidget* parent)
    : QDialog(parent), view_(view), m_nCamIndex(camera), m_nRoiIndex(roi) {
  lv1_ = new QLineEdit(this);
  lv2_ = new QLineEdit(this);
  auto* modes = new QButtonGroup(this);
  auto* modeRow = new QHBoxLayout;
  // The position doubles as the MODE value, which OnInitDialog and OnBnClickedOk both rely on, so
  // the order must stay.
  const char* names[3] = {"MAX", "MIN", "AVG"};
  for (int i = 0; i < 3; ++i) {
    mode_[i] = new QRadioButton(QString::fromLatin1(names[i]), this);
    modes->addButton(mode_[i], i);
    modeRow->addWidget(mode_[i]);
  }
  auto* full = new QPushButton(QStringLiteral("Monitoring Full screen"), this);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  // A QDialog lets Enter press an auto-default button; with both off, the key is left to the
  // DialogEnterKey handler below.
  full->setAutoDefault(false);
  ok->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Lv1:"), lv1_);
  form->addRow(QStringLiteral("LV2:"), lv2_);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addLayout(modeRow);
  all->addWidget(full);
  all->addWidget(ok);

  connect(full, &QPushButton::clicked, this, &CDlgTemp::OnBnClickedFullScreen);
  connect(ok, &QPushButton::clicked, this, &CDlgTemp::OnBnClickedOk);
  new DialogEnterKey(this, [this] { OnBnClickedOk(); });
  OnInitDialog();
}

// A non-null result promises a link and a ROI index inside the table, so callers use both without
// further checks.
CDlgLive* CDlgTemp::unit() const {
  if (m_nCamIndex < 0 || m_nCamIndex >= ViewRecord::kCameraCount) return nullptr;
  if (m_nRoiIndex < 0 || m_nRoiIndex >= kRoiSlots) return nullptr;
  CDlgLive* u = view_.m_pLive[m_nCamIndex];
  return u && u->m_pLink ? u : nullptr;
}

void CDlgTemp::OnInitDialog() {
  setWindowTitle(QStringLiteral("%1 ROI Set").arg(m_nRoiIndex + 1));
  CDlgLive* u = unit();
  if (!u) return;
  RoiSetting roi;
  {
    // The entry is copied under the lock, and the widgets are filled after it is released.
    std::lock_guard<std::mutex> hold(u->m_pLink->lock());
    roi = u->m_pLink->rois()[static_cast<size_t>(m_nRoiIndex)];
  }
  lv1_->setText(textnum::fixed(roi.LV1, 1));
  lv2_->setText(textnum::fixed(roi.LV2, 1));
  if (roi.MODE >= 0 && roi.MODE <= 2) mode_[roi.MODE]->setChecked(true);
}

void CDlgTemp::OnBnClickedFullScreen() {
  CDlgLive* u = unit();
  if (!u) return;
  CameraLink& link = *u->m_pLink;
  std::lock_guard<std::mutex> hold(link.lock());
  RoiSetting& roi = link.rois()[static_cast<size_t>(m_nRoiIndex)];
  roi.SX = 0;
  roi.SY = 0;
  roi.EX = link.width();  // end-exclusive: the last column and row count
  roi.EY = link.height();
}

void CDlgTemp::OnBnClickedOk() {
  if (CDlgLive* u = unit()) {
    // A level read as 0 from a text that holds no number would put the ROI
    // in alarm at once: such a text is refused and the dialog stays open.
    const std::optional<double> lv1 = textnum::leadingDouble(lv1_->text());
    const std::optional<double> lv2 = textnum::leadingDouble(lv2_->text());
    if (!lv1 || !lv2) {
      messageBox(view_.m_nLang != 0 ? QStringLiteral("경고 레벨과 위험 레벨에 숫자를 입력하세요.")
                                    : QStringLiteral("Enter a number for each level."),
                 QString(), MsgButtons::Ok, MsgIcon::Warning);
      (lv1 ? lv2_ : lv1_)->setFocus();
      return;
    }
    // With no radio checked, as after opening on a MODE outside 0 to 2, this gives 2 (AVG).
    const int mode = mode_[0]->isChecked() ? 0 : mode_[1]->isChecked() ? 1 : 2;
    // Taken only after both texts have parsed, so the lock is not held while the message box
    // waits, and a refusal writes neither level.
    std::lock_guard<std::mutex> hold(u->m_pLink->lock());
    RoiSetting& roi = u->m_pLink->rois()[static_cast<size_t>(m_nRoiIndex)];
    roi.LV1 = static_cast<float>(*lv1);
    roi.LV2 = static_cast<float>(*lv2);
    roi.MODE = mode;
  }
  accept();
}

void CDlgTemp::closeEvent(QCloseEvent* event) {
  // The close box drops the edits; a full-screen stretch already made stays.
  event->accept();
  reject();
}
