/*
 * Accepts a press of Return, Enter or Esc, which stops Qt passing it to the parent.
 */
#include "monitor/EnterEscKeys.h"

#include <QKeyEvent>

namespace enteresc {

bool swallow(QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event.accept();
      return true;
    default:
      return false;
  }
}

}  // namespace enteresc
