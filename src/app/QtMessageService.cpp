#include "app/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>

#include "app/CMainFrame.h"
#include "monitor/CDlgPopUp.h"
#include "widgets/WindowModal.h"

namespace {

// The window a box goes over: the one that asked for it; else the window the
// operator works in (the active one, or the modal window on top); else the
// main window. Never an alarm popup that did not ask: a box over it would
// hold its close box until answered.
QWidget* boxOwner() {
  if (auto* asked = qobject_cast<QWidget*>(MessageOwnerScope::current())) return asked->window();
  QWidget* active = QApplication::activeWindow();
  if (active && !qobject_cast<CDlgPopUp*>(active)) return active;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<CMainFrame*>(w) && w->isVisible()) return w;
  return nullptr;
}

}  // namespace

MsgAnswer QtMessageService::show(const QString& text, const QString& caption,
                                 MsgButtons buttons, MsgIcon icon) {
  QMessageBox::StandardButtons std = QMessageBox::Ok;
  switch (buttons) {
    case MsgButtons::Ok: std = QMessageBox::Ok; break;
    case MsgButtons::OkCancel: std = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MsgButtons::YesNo: std = QMessageBox::Yes | QMessageBox::No; break;
    case MsgButtons::YesNoCancel:
      std = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
  }
  QMessageBox::Icon qi = QMessageBox::NoIcon;
  switch (icon) {
    case MsgIcon::None: qi = QMessageBox::NoIcon; break;
    case MsgIcon::Information: qi = QMessageBox::Information; break;
    case MsgIcon::Warning: qi = QMessageBox::Warning; break;
    case MsgIcon::Error: qi = QMessageBox::Critical; break;
    case MsgIcon::Question: qi = QMessageBox::Question; break;
  }
  const QString title = caption.isEmpty() ? CMainFrame::frameTitle() : caption;
  QMessageBox box(qi, title, text, std, boxOwner());
  // Modal over its owner only, so the alarm popups keep answering; before
  // the main window exists there is nothing else to keep.
  const int answer = box.parentWidget() ? runWindowModal(box) : box.exec();
  switch (answer) {
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: return MsgAnswer::Ok;
  }
}
