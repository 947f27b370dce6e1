/*
 * Lets the user change the name of one group. The constructor fills the field from the view, and
 * the OK button and the Enter keys all end in OnBnClickedOk(), the one place that writes the
 * settings file and then the view.
 */
#include "app/CDlgGroupName.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/CYRALumetView.h"
#include "platform/IniFile.h"
#include "platform/SettingsNotSaved.h"

CDlgGroupName::CDlgGroupName(CYRALumetView& view, int group, QWidget* parent)
    : QDialog(parent), view_(view), m_nGroup(group) {
  setWindowTitle(QStringLiteral("Group Name"));
  edit_ = new QLineEdit(this);
  edit_->setMinimumWidth(160);
  // A group out of range leaves the field empty; OnBnClickedOk() tests the same range and rejects
  // without writing.
  if (m_nGroup >= 1 && m_nGroup < ViewRecord::kGroupNames) edit_->setText(view_.m_strGroupName[m_nGroup]);
  auto* ok = new QPushButton(QStringLiteral("확인"), this);
  // An auto-default button with the focus would click itself on Enter; this way the key reaches
  // keyPressEvent().
  ok->setAutoDefault(false);
  auto* row = new QHBoxLayout(this);
  row->addWidget(edit_);
  row->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, &CDlgGroupName::OnBnClickedOk);
}

void CDlgGroupName::OnBnClickedOk() {
  if (m_nGroup < 1 || m_nGroup >= ViewRecord::kGroupNames) {
    reject();
    return;
  }
  QString name = edit_->text();
  if (name.isEmpty() && m_nGroup == 1) name = QStringLiteral("ZONE1");
  if (!writeProfileString(view_.m_strIniPath, u"SET", QStringLiteral("GROUP%1").arg(m_nGroup), name)) {
    tellSettingsNotSaved(view_.m_nLang);
    return;  // stays open; the group keeps its name
  }
  view_.m_strGroupName[m_nGroup] = name;
  accept();
}

void CDlgGroupName::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnBnClickedOk();
      return;
    case Qt::Key_Escape:
      return;  // stays open
    default:
      QDialog::keyPressEvent(event);
  }
}
