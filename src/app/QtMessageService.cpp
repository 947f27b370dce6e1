#include "app/QtMessageService.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>

#include "app/CMainFrame.h"
#include "app/NoticeWindow.h"
#include "monitor/CDlgPopUp.h"
#include "widgets/TitleBarWidth.h"
#include "widgets/WindowOrder.h"

namespace {

QWidget* mainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<CMainFrame*>(w) && w->isVisible()) return w;
  return nullptr;
}

// Whether `window` is an alarm popup or a window over one (its answer box).
bool ofPopup(const QWidget* window) {
  for (const QWidget* w = window; w; w = w->parentWidget())
    if (qobject_cast<const CDlgPopUp*>(w)) return true;
  return false;
}

// The window a box goes over: the one that asked for it; else the window the
// operator works in (the active one, or the modal window on top); else the
// main window. Never an alarm popup that did not ask, nor a box over one: a
// box there would hold the popup's close box until answered.
QWidget* boxOwner(QObject* askedBy) {
  if (auto* asked = qobject_cast<QWidget*>(askedBy)) return asked->window();
  QWidget* active = windoworder::workingWindow();
  if (active && !ofPopup(active)) return active;
  QWidget* modal = runningDialog();
  if (modal && !ofPopup(modal)) return modal;
  return mainWindow();
}

// What a box leaves of the screen's width: never wider than the screen.
constexpr int kScreenMarginPx = 40;

}  // namespace

QtMessageService::QtMessageService() = default;

QtMessageService::~QtMessageService() = default;

void QtMessageService::notify(const Notice& notice) {
  if (!notices_) notices_ = std::make_unique<NoticeWindow>();
  notices_->post(notice, windoworder::noticeArea());
}

QString QtMessageService::shownTitle(const QString& title) {
  // Unset, the display name reads as the application name, which Qt appends
  // to nothing: it only stands in for an empty title.
  const QString app = QGuiApplication::applicationDisplayName();
  if (app == QCoreApplication::applicationName() || title.endsWith(app))
    return title.isEmpty() ? app : title;
  return title.isEmpty() ? app : title + QStringLiteral(" \u2014 ") + app;
}

int QtMessageService::titleWidthPx(const QString& shown) { return titleBarWidthPx(shown); }

std::unique_ptr<QMessageBox> QtMessageService::makeBox(const QString& text, const QString& caption,
                                                       MsgButtons buttons, MsgIcon icon,
                                                       QWidget* parent) {
  QMessageBox::StandardButtons std = QMessageBox::Ok;
  switch (buttons) {
    case MsgButtons::Ok:
      std = QMessageBox::Ok;
      break;
    case MsgButtons::OkCancel:
      std = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case MsgButtons::YesNo:
      std = QMessageBox::Yes | QMessageBox::No;
      break;
    case MsgButtons::YesNoCancel:
      std = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
  }
  QMessageBox::Icon qi = QMessageBox::NoIcon;
  switch (icon) {
    case MsgIcon::None:
      qi = QMessageBox::NoIcon;
      break;
    case MsgIcon::Information:
      qi = QMessageBox::Information;
      break;
    case MsgIcon::Warning:
      qi = QMessageBox::Warning;
      break;
    case MsgIcon::Error:
      qi = QMessageBox::Critical;
      break;
    case MsgIcon::Question:
      qi = QMessageBox::Question;
      break;
  }
  const QString title = caption.isEmpty() ? CMainFrame::frameTitle() : caption;
  auto box = std::make_unique<QMessageBox>(qi, title, text, std, parent);
  // The box fixes its own size from its layout each time it is shown, so a
  // minimum width set on it is lost; a spacer in the layout is what it keeps.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenPx = screen ? screen->availableGeometry().width() : 1024;
    const QMargins margins = grid->contentsMargins();
    const int wanted = titleWidthPx(shownTitle(title)) - margins.left() - margins.right();
    const int widest = screenPx - kScreenMarginPx - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(std::max(0, std::min(wanted, widest)), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  return box;
}

MsgAnswer QtMessageService::show(const QString& text, const QString& caption, MsgButtons buttons,
                                 MsgIcon icon) {
  const MessageOwnerScope::Claim claim;
  const std::unique_ptr<QMessageBox> box =
      makeBox(text, caption, buttons, icon, boxOwner(claim.window()));
  // Modal over its owner only, so the alarm popups keep answering; before
  // the main window exists there is nothing else to keep.
  const int answer = box->parentWidget() ? runWindowModal(*box) : box->exec();
  switch (answer) {
    case QMessageBox::Cancel:
      return MsgAnswer::Cancel;
    case QMessageBox::Yes:
      return MsgAnswer::Yes;
    case QMessageBox::No:
      return MsgAnswer::No;
    default:
      return MsgAnswer::Ok;
  }
}
