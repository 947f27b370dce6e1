#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the level-1 password before inspection mode is switched. Run it
// modally, then read verified(): true only when the typed text matched. The
// level-2 password is not accepted here.
class CDlgInspectPW : public QDialog {
  Q_OBJECT
 public:
  // `storedPassword` is the level-1 password as stored (hashed or an older
  // clear-text value); empty means none is set and nothing matches.
  explicit CDlgInspectPW(const QString& storedPassword, QWidget* parent = nullptr);

  bool verified() const { return m_bVerified != 0; }
  QLineEdit* passwordEdit() const { return edit_; }

  // "확인" or Enter: checks the text, then closes in every case.
  void OnBnClickedOk();

  // What the operator is told when the text did not match.
  static QString refusedText() { return QStringLiteral("PW Error!"); }

 private:
  QString stored_;
  QLineEdit* edit_ = nullptr;
  int m_bVerified = 0;
};
