#include "monitor/DialogEnterKey.h"

#include <QKeyEvent>
#include <QWidget>

DialogEnterKey::DialogEnterKey(QWidget* dialog, std::function<void()> onEnter)
    : QObject(dialog), dialog_(dialog), onEnter_(std::move(onEnter)) {
  dialog_->installEventFilter(this);
  for (QWidget* child : dialog_->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool DialogEnterKey::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    onEnter_();
    return true;
  }
  // A control that leaves Esc unused passes it up to the dialog: it stops here.
  return key == Qt::Key_Escape && watched == dialog_;
}
