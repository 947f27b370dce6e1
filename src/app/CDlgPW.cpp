/*
 * Takes the typed password to the view's SetLevel1Password and closes only when that call reports
 * success.
 */
#include "app/CDlgPW.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/CYRALumetView.h"
#include "platform/SettingsNotSaved.h"

CDlgPW::CDlgPW(CYRALumetView& view, QWidget* parent) : QDialog(parent), view_(view) {
  setWindowTitle(QStringLiteral("New Password"));
  edit_ = new QLineEdit(this);
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setMinimumWidth(180);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  auto* row = new QHBoxLayout(this);
  row->addWidget(edit_);
  row->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, &CDlgPW::OnBnClickedOk);
}

void CDlgPW::OnBnClickedOk() {
  if (!view_.SetLevel1Password(edit_->text())) {
    tellSettingsNotSaved(view_.m_nLang);
    return;  // stays open with the typed text, for another try
  }
  // Emptied before closing, so the password does not linger in the field while the dialog object
  // lives on or is shown again.
  edit_->clear();
  accept();
}
