#include "app/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>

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
  const QString title = caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
  QMessageBox box(qi, title, text, std, QApplication::activeWindow());
  switch (box.exec()) {
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: return MsgAnswer::Ok;
  }
}
