#include "monitor/CDlgPopUp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>
#include <mutex>
#include <opencv2/imgproc.hpp>

#include "camera/AlarmOutputs.h"
#include "camera/AlarmSmsText.h"
#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"
#include "monitor/CellPictureBoard.h"
#include "monitor/DarkTheme.h"
#include "monitor/EnterEscKeys.h"
#include "monitor/PictureFrame.h"
#include "monitor/PopupCascade.h"
#include "monitor/PopupPicture.h"
#include "platform/MessageService.h"
#include "platform/TextNumber.h"
#include "widgets/CSSPNCtrl.h"
#include "widgets/TitleBarWidth.h"
#include "widgets/WindowOrder.h"

namespace {

// The window was laid out in dialog units of its 8-point dialog font: 3/2
// pixels across and 13/8 down for each unit.
constexpr QRect kWindow(0, 0, 650, 531);
constexpr QRect kBanner(3, 0, 647, 41);
constexpr QRect kCcdButton(5, 47, 86, 26);
constexpr QRect kSendButton(93, 47, 86, 26);
constexpr QRect kPicture(0, 86, 650, 444);

// Room in the title bar for the longest title, a delta-T alarm's: shrunk, a
// popup stays as wide as that.
int widestTitlePx() {
  return titleBarWidthPx(QStringLiteral("CAM200 ROI20 Temp=-999.9 ΔT=-999.9"));
}

constexpr int kDeltaKind = 3;
constexpr int kFlameKind = 4;

QString oneDecimal(float value) { return textnum::fixed(value, 1); }

// "Sent" only when a datagram went out; otherwise what kept it back, so the
// operator does not trust a message that never left.
QString sendResultText(SmsSendResult result) {
  switch (result) {
    case SmsSendResult::Sent:
      return QStringLiteral("문자발송 완료!");
    case SmsSendResult::Queued:
      return QStringLiteral("앞선 문자를 보내는 중입니다. 이어서 발송합니다");
    case SmsSendResult::NotLinked:
      return QStringLiteral("문자 모듈이 연결되지 않아 문자를 보내지 못했습니다");
    case SmsSendResult::NoAddress:
      return QStringLiteral("문자 모듈 IP가 올바르지 않아 문자를 보내지 못했습니다");
    case SmsSendResult::NoPort:
      return QStringLiteral("문자 모듈 포트가 설정되지 않아 문자를 보내지 못했습니다");
    case SmsSendResult::NoNumber:
      return QStringLiteral("받는 번호가 없어 문자를 보내지 못했습니다");
    case SmsSendResult::Failed:
      break;
  }
  return QStringLiteral("문자발송 실패!");
}

}  // namespace

CDlgPopUp::CDlgPopUp(CDlgLive& unit, ViewRecord& view, std::shared_ptr<PopupCascade> cascade)
    : QWidget(nullptr, windoworder::flags(windoworder::Role::AlarmWindow)),
      unit_(unit),
      view_(view),
      board_(CellPictureBoard::of(unit)),
      cascade_(cascade ? std::move(cascade) : std::make_shared<PopupCascade>()) {
  setWindowTitle(QStringLiteral("ALARM"));
  setAttribute(Qt::WA_QuitOnClose, false);
  windoworder::belongToMainWindow(*this);
  darktheme::apply(*this);
  resize(kWindow.size());

  banner_ = new CSSPNCtrl(this);
  banner_->setGeometry(kBanner);
  ccd_ = new QPushButton(QStringLiteral("CCD"), this);
  ccd_->setGeometry(kCcdButton);
  send_ = new QPushButton(QStringLiteral("Send Message"), this);
  send_->setGeometry(kSendButton);
  picture_ = new PictureFrame(this);
  picture_->setGeometry(kPicture);

  connect(ccd_, &QPushButton::clicked, this, &CDlgPopUp::OnBnClickedCcd);
  connect(send_, &QPushButton::clicked, this, &CDlgPopUp::OnBnClickedSendMessage);
  timer_.setInterval(kTimerMs);
  connect(&timer_, &QTimer::timeout, this, &CDlgPopUp::OnTimer);
  cascade_->add(this);
}

CDlgPopUp::~CDlgPopUp() {
  cascade_->remove(this);
  timer_.stop();
  releaseImages();
  unit_.m_bPopupShown = 0;
  unit_.m_nPopupCnt = 0;
  view_.m_Sms.m_bSent = 0;
}

void CDlgPopUp::Raise(int cameraIndex, int roi, float temperature, int kind) {
  camera_ = cameraIndex;
  roi_ = roi;
  temperature_ = temperature;
  kind_ = kind;
  if (isVisible()) {
    // Shown already (a new alarm while it stays open, or the unit's flag
    // cleared behind its back): the texts follow the new alarm; the popup
    // stays where it stands in the stacking and where the operator may have
    // moved it. Raised again, it would come above the dialog the operator
    // answers.
    OnShowWindow(true);
    windoworder::keepInSight(*this);
    return;
  }
  cascade_->place(*this, kWindow.size(), kResizedPictureTop, widestTitlePx());
  fitContents();
  // Mapped anew, it comes out above whatever is open.
  show();
  windoworder::keepInSight(*this);
  cascade_->cameUp(*this);
}

void CDlgPopUp::fitContents() {
  if (size() == kWindow.size()) {
    banner_->setGeometry(kBanner);
    picture_->setGeometry(kPicture);
    return;
  }
  banner_->setGeometry(kBanner.left(), kBanner.top(), std::max(0, width() - kBanner.left()),
                       kBanner.height());
  picture_->setGeometry(0, kResizedPictureTop, width(), std::max(0, height() - kResizedPictureTop));
}

void CDlgPopUp::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window restored from minimised is changeEvent's.
  if (!event->spontaneous()) OnShowWindow(true);
}

void CDlgPopUp::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Minimised, the popup is still shown to the alarm: its timing goes on,
  // and the next refresh brings it back in sight.
  if (event->spontaneous()) return;
  OnShowWindow(false);
}

void CDlgPopUp::closeEvent(QCloseEvent* event) {
  OnClose();
  event->accept();
}

void CDlgPopUp::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  OnSize();
}

void CDlgPopUp::keyPressEvent(QKeyEvent* event) {
  if (enteresc::swallow(*event)) return;
  QWidget::keyPressEvent(event);
}

void CDlgPopUp::makeImages() {
  pictureWidth_ = picture_->width();
  pictureHeight_ = picture_->height();
  askForPicture();
}

void CDlgPopUp::releaseImages() {
  pictureWidth_ = 0;
  pictureHeight_ = 0;
  shown_.reset();
  askForPicture();
}

void CDlgPopUp::askForPicture() {
  if (pictureWidth_ <= 0 || pictureHeight_ <= 0) {
    board_->requestPopup(std::nullopt);
    return;
  }
  PopupStyle style;
  style.size = cv::Size(pictureWidth_, pictureHeight_);
  style.visible = showVisible_;
  style.roi = roi_;
  style.palette = unit_.m_nOptionP;
  board_->requestPopup(style);
}

void CDlgPopUp::OnShowWindow(bool shown) {
  if (!shown) {
    releaseImages();
    unit_.m_bPopupShown = 0;
    unit_.m_nPopupCnt = 0;
    timer_.stop();
    return;
  }
  makeImages();
  if (unit_.m_bDual == 0) ccd_->setEnabled(false);

  const QString cam = QString::number(camera_ + 1);
  const QString roi = QString::number(roi_ + 1);
  if (kind_ == kDeltaKind) {
    float reference = CDlgLive::kNoReference;
    if (roi_ >= 0 && roi_ < kRoiSlots) {
      std::lock_guard<std::mutex> hold(unit_.m_lock);
      reference = unit_.m_fDeltaRef[roi_];
    }
    setWindowTitle(QStringLiteral("CAM%1 ROI%2 Temp=%3 ΔT=%4")
                       .arg(cam, roi, oneDecimal(temperature_), oneDecimal(reference)));
    banner_->setCaption(unit_.m_strPos + QStringLiteral(" ΔT 온도이상 알람!"));
  } else if (kind_ == kFlameKind) {
    setWindowTitle(QString());
    banner_->setCaption(QStringLiteral("불꽃 감지!!!!!"));
  } else {
    setWindowTitle(QStringLiteral("CAM%1 ROI%2 Temp=%3").arg(cam, roi, oneDecimal(temperature_)));
    banner_->setCaption(unit_.m_strPos + QStringLiteral(" 이상온도 알람!"));
  }
  timer_.start();
}

void CDlgPopUp::OnTimer() {
  // A window manager may minimise the popup (some offer it whatever the
  // window asks): an alarm must not stay out of sight.
  windoworder::keepInSight(*this);
  if (pictureWidth_ <= 0 || pictureHeight_ <= 0) return;
  // The palette may have changed in the set-up window since the last turn.
  askForPicture();
  const std::shared_ptr<const PopupPicture> newest = board_->takePopupPicture();
  if (!newest) return;
  if (newest != shown_) {
    shown_ = newest;
    picture_->setPicture(newest->shown);
  }

  if (kind_ == kDeltaKind)
    banner_->setCaption(unit_.m_strPos + QStringLiteral(" ΔT 온도이상 알람!"));
  else if (kind_ == kFlameKind)
    banner_->setCaption(QStringLiteral("불꽃 감지!!!!!"));
  else
    banner_->setCaption(levelBanner(*newest));
}

cv::Mat CDlgPopUp::colourImage() const {
  if (!shown_) return {};
  QImage shown = shown_->shown;  // bits() detaches: the shown picture stays as it is
  cv::Mat bgr;
  cv::cvtColor(bgraView(shown), bgr, cv::COLOR_BGRA2BGR);
  return bgr;
}

QString CDlgPopUp::levelBanner(const PopupPicture& picture) const {
  QString text = unit_.m_strPos + QStringLiteral(" 이상 알람! ");
  for (const auto& [roi, value] : picture.atLevel)
    text += QStringLiteral("ROI%1 = %2, ").arg(QString::number(roi + 1), oneDecimal(value));
  return text;
}

void CDlgPopUp::OnBnClickedCcd() {
  showVisible_ = !showVisible_;
  ccd_->setText(showVisible_ ? QStringLiteral("IR") : QStringLiteral("CCD"));
  askForPicture();
}

void CDlgPopUp::OnBnClickedSendMessage() {
  // Sent whatever dialog runs elsewhere: the alarm's text must not wait for
  // the operator to finish the settings. Its answer box is the popup's own
  // and blocks only the popup, so the running dialog answers on beside it.
  // The answer stands over this popup, not under it.
  const MessageOwnerScope owner(this);
  if (!view_.m_Sms.m_bUse) {
    messageBox(QStringLiteral("문자전송 기능을 사용하지 않습니다"));
    return;
  }
  const SmsSendResult result =
      view_.m_pAlarmOutputs
          ? view_.m_pAlarmOutputs->SendSms(AlarmSmsText(unit_.m_strPos, temperature_))
          : SmsSendResult::NotLinked;
  const bool leaving = result == SmsSendResult::Sent || result == SmsSendResult::Queued;
  messageBox(sendResultText(result), QString(), MsgButtons::Ok,
             leaving ? MsgIcon::None : MsgIcon::Warning);
}

void CDlgPopUp::OnClose() {
  releaseImages();
  unit_.OnPopupClosed();
  timer_.stop();
}

void CDlgPopUp::OnSize() {
  if (pictureWidth_ <= 0) return;  // not shown
  picture_->setGeometry(0, kResizedPictureTop, width(), std::max(0, height() - kResizedPictureTop));
  picture_->update();
  makeImages();
}
