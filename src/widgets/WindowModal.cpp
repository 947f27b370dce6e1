#include "widgets/WindowModal.h"

#include <QDialog>

int runWindowModal(QDialog& dialog) {
  Q_ASSERT(dialog.parentWidget());
  dialog.setWindowModality(Qt::WindowModal);
  return dialog.exec();
}
