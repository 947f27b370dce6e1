#pragma once

#include <QDialog>

class QLineEdit;
class CYRALumetView;

// "Group Name": renames group m_nGroup (1 to 20). OK or Enter writes
// SET/GROUP%d at once and, once it is saved, stores the name in the view; an
// emptied group 1 becomes "ZONE1". A name that could not be saved is told and
// the dialog stays open. Esc does not close it; the close box changes nothing.
class CDlgGroupName : public QDialog {
  Q_OBJECT
 public:
  CDlgGroupName(CYRALumetView& view, int group, QWidget* parent = nullptr);

  QLineEdit* nameEdit() const { return edit_; }
  void OnBnClickedOk();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CYRALumetView& view_;
  int m_nGroup;
  QLineEdit* edit_ = nullptr;
};
