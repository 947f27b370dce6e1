/*
 * Shows a one-line password prompt, compares the typed text with the stored password once and
 * closes. The dialog result is Accepted for a wrong password too, so the caller has to read
 * verified().
 */
#include "monitor/CDlgInspectPW.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "platform/PasswordHash.h"

CDlgInspectPW::CDlgInspectPW(const QString& storedPassword, QWidget* parent)
    : QDialog(parent), stored_(storedPassword) {
  setWindowTitle(QStringLiteral("Password"));
  edit_ = new QLineEdit(this);
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setMinimumWidth(180);
  auto* ok = new QPushButton(QStringLiteral("확인"), this);
  // Enter in the text box presses this button.
  ok->setDefault(true);
  auto* row = new QHBoxLayout(this);
  row->addWidget(edit_);
  row->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, &CDlgInspectPW::OnBnClickedOk);
}

void CDlgInspectPW::OnBnClickedOk() {
  if (password::matches(edit_->text(), stored_)) m_bVerified = 1;
  edit_->clear();  // the typed text leaves no trace in the closed dialog
  accept();
}
