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
#include "widgets/WindowModal.h"

namespace {

// The window was laid out in dialog units of its 8-point dialog font: 3/2
// pixels across and 13/8 down for each unit.
constexpr QRect kWindow(0, 0, 650, 531);
constexpr QRect kBanner(3, 0, 647, 41);
constexpr QRect kCcdButton(5, 47, 86, 26);
constexpr QRect kSendButton(93, 47, 86, 26);
constexpr QRect kPicture(0, 86, 650, 444);

// Room in the title bar for the longest title of a level alarm: shrunk, a
// popup stays as wide as that.
int widestLevelTitlePx() { return titleBarWidthPx(QStringLiteral("CAM200 ROI20 Temp=-999.9")); }

constexpr int kKeyboardReturnMs = 1000;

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
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      unit_(unit),
      view_(view),
      board_(CellPictureBoard::of(unit)),
      cascade_(cascade ? std::move(cascade) : std::make_shared<PopupCascade>()) {
  setWindowTitle(QStringLiteral("ALARM"));
  setAttribute(Qt::WA_QuitOnClose, false);
  // An alarm must not take the keys the operator is typing elsewhere.
  setAttribute(Qt::WA_ShowWithoutActivating);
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
  // Long enough for the window manager to bring the window back; a click of
  // the operator's on the popup after it keeps the keyboard there.
  keyboardReturn_.setSingleShot(true);
  keyboardReturn_.setInterval(kKeyboardReturnMs);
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
  if (!isVisible()) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    cascade_->place(*this, kWindow.size(), kResizedPictureTop, widestLevelTitlePx());
    fitContents();
    show();
  } else if (isMinimized()) {
    // Out of sight since the operator minimised it: back where it stood
    // (changeEvent shows the alarm again); there is no task bar to restore
    // it from. The window manager gives the keyboard to a window it brings
    // back: it goes back where the operator was typing.
    keyboardOwner_ = QApplication::activeWindow();
    keyboardReturn_.start();
    setWindowState(windowState() & ~Qt::WindowMinimized);
  } else {
    // Shown already (the unit's flag was cleared behind its back, or a new
    // alarm while it stayed open): the texts still follow the new alarm, and
    // the popup stays where the operator may have moved it.
    OnShowWindow(true);
  }
  cascade_->restack();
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
  // Minimising is told apart in changeEvent.
  if (event->spontaneous()) return;
  minimised_ = false;
  OnShowWindow(false);
}

void CDlgPopUp::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && keyboardReturn_.isActive()) {
    keyboardReturn_.stop();
    if (keyboardOwner_ && keyboardOwner_ != this && keyboardOwner_->isVisible())
      keyboardOwner_->activateWindow();
    return;
  }
  if (event->type() != QEvent::WindowStateChange || !isVisible()) return;
  const bool minimised = isMinimized();
  if (minimised == minimised_) return;
  minimised_ = minimised;
  // Minimised, the alarm is out of sight as if closed (without what closing
  // resets): the unit counts the popup as not shown, and the alarm's repeat
  // raises it again. Restored, it shows the alarm again.
  OnShowWindow(!minimised);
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
