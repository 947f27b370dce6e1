#pragma once

#include <QObject>
#include <functional>

class QWidget;

// The key rule of the small modal dialogs: Enter runs the dialog's OK path
// whichever control has the focus, and Esc goes to the focused control only,
// so it never closes the dialog. Watches the dialog and every widget inside
// it when made; make it after the dialog's controls. Owned by the dialog.
class DialogEnterKey : public QObject {
 public:
  DialogEnterKey(QWidget* dialog, std::function<void()> onEnter);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* dialog_;
  std::function<void()> onEnter_;
};
