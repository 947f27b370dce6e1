#pragma once

#include <QDialog>

class QLineEdit;
class CYRALumetView;

// "New Password": sets the level-1 password. OK (button or Enter) writes its
// hash at once and, once it is saved, puts it in effect; a password that could
// not be saved is told and the dialog stays open. Esc and the close box change
// nothing. The access level is left as it is.
class CDlgPW : public QDialog {
  Q_OBJECT
 public:
  explicit CDlgPW(CYRALumetView& view, QWidget* parent = nullptr);

  QLineEdit* passwordEdit() const { return edit_; }
  void OnBnClickedOk();

 private:
  CYRALumetView& view_;
  QLineEdit* edit_ = nullptr;
};
