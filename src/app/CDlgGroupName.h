#pragma once

#include <QDialog>

class QLineEdit;
class CYRALumetView;

// "Group Name": renames group m_nGroup (1 to 20). OK or Enter stores the name
// in the view and writes SET/GROUP%d at once; an emptied group 1 becomes
// "ZONE1". Esc does not close it; the close box changes nothing.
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
