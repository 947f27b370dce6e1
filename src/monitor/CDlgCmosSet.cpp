/*
 * Builds a small dialog that nudges the three alignment numbers kept in one camera's link and
 * shows the result. Each arrow or size button goes through shift(), which changes the numbers
 * under the link's lock and then redraws the preview from the unit's latest thermal and visible
 * images. A press changes only the numbers in memory; Save sends them to the camera as text. Unit
 * and link are looked up again on each use, so a missing one turns a press into a no-op.
 */
#include "monitor/CDlgCmosSet.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>
#include <opencv2/imgproc.hpp>

#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/FuseVisibleEdges.h"
#include "camera/MatImage.h"
#include "camera/ViewRecord.h"

CDlgCmosSet::CDlgCmosSet(ViewRecord& view, int camera, QWidget* parent)
    : QDialog(parent), view_(view), m_nCamIndex(camera) {
  setWindowTitle(QStringLiteral("CMOS Set"));
  auto* position = new QGroupBox(QStringLiteral("Position"), this);
  auto* grid = new QGridLayout(position);
  auto button = [this](const QString& text, void (CDlgCmosSet::*handler)()) {
    auto* b = new QPushButton(text, this);
    // A QDialog makes its push buttons auto-default, and Enter would then press one of them.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  grid->addWidget(button(QStringLiteral("▲"), &CDlgCmosSet::OnBnClickedUp), 0, 1);
  grid->addWidget(button(QStringLiteral("◀"), &CDlgCmosSet::OnBnClickedLeft), 1, 0);
  grid->addWidget(button(QStringLiteral("▶"), &CDlgCmosSet::OnBnClickedRight), 1, 2);
  grid->addWidget(button(QStringLiteral("▼"), &CDlgCmosSet::OnBnClickedDown), 2, 1);
  grid->addWidget(button(QStringLiteral("+"), &CDlgCmosSet::OnBnClickedPlus), 0, 3);
  grid->addWidget(button(QStringLiteral("-"), &CDlgCmosSet::OnBnClickedMinus), 2, 3);
  grid->addWidget(button(QStringLiteral("Reset"), &CDlgCmosSet::OnBnClickedReset), 1, 1);

  preview_ = new QLabel(this);
  preview_->setMinimumSize(160, 120);
  preview_->setAlignment(Qt::AlignCenter);

  auto* all = new QVBoxLayout(this);
  all->addWidget(preview_);
  all->addWidget(position);
  all->addWidget(button(QStringLiteral("Save"), &CDlgCmosSet::OnBnClickedSave));
  all->addWidget(button(QStringLiteral("Light ON"), &CDlgCmosSet::OnBnClickedLightOn));
  all->addWidget(button(QStringLiteral("Light OFF"), &CDlgCmosSet::OnBnClickedLightOff));
  // Needs preview_ to exist, so it comes after the controls are made.
  refreshPreview();
}

CDlgLive* CDlgCmosSet::unit() const {
  if (m_nCamIndex < 0 || m_nCamIndex >= ViewRecord::kCameraCount) return nullptr;
  return view_.m_pLive[m_nCamIndex];
}

// For a mirror camera this is its own link, not the source's; only Save goes on to the source.
CameraLink* CDlgCmosSet::ownLink() const {
  CDlgLive* u = unit();
  return u ? u->m_pLink : nullptr;
}

// The steps add up: Left twice and Right once from 0 give 3 + 3 - 3 = 3. The lock ends before
// refreshPreview(), so copying and drawing the images does not hold it.
void CDlgCmosSet::shift(int dx, int dy, int dSize) {
  CameraLink* link = ownLink();
  if (!link) return;
  {
    std::lock_guard<std::mutex> hold(link->lock());
    VisibleAlignment& a = link->alignment();
    a.xOffset += dx;
    a.yOffset += dy;
    a.sizeDelta += dSize;
  }
  refreshPreview();
}

void CDlgCmosSet::OnBnClickedUp() { shift(0, kStepY, 0); }
void CDlgCmosSet::OnBnClickedDown() { shift(0, -kStepY, 0); }
void CDlgCmosSet::OnBnClickedLeft() { shift(kStepX, 0, 0); }
void CDlgCmosSet::OnBnClickedRight() { shift(-kStepX, 0, 0); }
void CDlgCmosSet::OnBnClickedPlus() { shift(0, 0, kStepSize); }
void CDlgCmosSet::OnBnClickedMinus() { shift(0, 0, -kStepSize); }

void CDlgCmosSet::OnBnClickedReset() {
  CameraLink* link = ownLink();
  if (!link) return;
  {
    std::lock_guard<std::mutex> hold(link->lock());
    link->alignment() = VisibleAlignment{};
  }
  refreshPreview();
}

// Copies the numbers under the lock and sends them after it is released: offsets 3 and -1 with
// size 2 go out as "3,-1,2". A mirror whose source index is out of range, or whose source has no
// unit or link, sends nothing.
void CDlgCmosSet::OnBnClickedSave() {
  CDlgLive* u = unit();
  CameraLink* link = ownLink();
  if (!u || !link) return;
  VisibleAlignment a;
  {
    std::lock_guard<std::mutex> hold(link->lock());
    a = link->alignment();
  }
  // A mirror camera has no sockets of its own: its camera is the source's.
  CameraLink* target = link;
  if (u->m_bCopy) {
    const int source = u->m_nCopySource;
    const CDlgLive* s =
        source >= 0 && source < ViewRecord::kCameraCount ? view_.m_pLive[source] : nullptr;
    target = s ? s->m_pLink : nullptr;
  }
  if (!target) return;
  target->SendVisibleSettings(
      QStringLiteral("%1,%2,%3").arg(a.xOffset).arg(a.yOffset).arg(a.sizeDelta).toLatin1());
}

void CDlgCmosSet::OnBnClickedLightOn() {
  if (CameraLink* link = ownLink()) link->SendCommand(CameraLink::kLightOn);
}

void CDlgCmosSet::OnBnClickedLightOff() {
  if (CameraLink* link = ownLink()) link->SendCommand(CameraLink::kLightOff);
}

void CDlgCmosSet::refreshPreview() {
  CDlgLive* u = unit();
  CameraLink* link = ownLink();
  cv::Mat thermal, visible;
  VisibleAlignment a;
  if (u && link) {
    std::lock_guard<std::mutex> hold(u->m_lock);
    // copyTo duplicates the pixels; a plain Mat assignment would share the unit's buffers, which
    // may change once the lock is gone.
    u->m_matThermal.copyTo(thermal);
    u->m_matVisible.copyTo(visible);
    a = link->alignment();
  }
  if (thermal.empty() || visible.empty()) {
    preview_->setPixmap(QPixmap());
    preview_->setText(QStringLiteral("-"));
    return;
  }
  cv::Mat colour;
  cv::cvtColor(thermal, colour, cv::COLOR_GRAY2BGR);
  cv::Mat fused;
  // Works on the local copy, so the numbers held in the link stay as they are.
  ResetVisibleAlignmentIfOutOfRange(a.xOffset, a.yOffset, a.sizeDelta);
  FuseVisibleEdges(colour, visible, fused, a.xOffset, a.yOffset, a.sizeDelta);
  if (fused.empty()) return;
  // Fits the picture into 160 x 120 with its proportions kept: 384 x 288 fills it, 640 x 360
  // becomes 160 x 90. copy() gives the image its own pixels, independent of the local Mat.
  preview_->setPixmap(QPixmap::fromImage(qImageView(fused).copy()).scaled(
      preview_->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
