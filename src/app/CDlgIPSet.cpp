/*
 * Edits the address, port, type and flags of one camera, and links or unlinks it. OnInitDialog()
 * fills the fields from the camera's unit. OK and Link both go through SaveCameraSettings(), which
 * checks the input, writes the settings file and only then changes the unit, so a refused or
 * failed save leaves the unit as it was. Unlink saves none of the fields.
 */
#include "app/CDlgIPSet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"
#include "monitor/DialogEnterKey.h"
#include "platform/IniFile.h"
#include "platform/IniUpdate.h"
#include "platform/MessageService.h"
#include "platform/SettingsNotSaved.h"
#include "platform/TextNumber.h"

// Finds the last octet by looking for a dot in the last three characters and adds it to kPortBase:
// a tail of "0.7" gives 7, ".42" gives 42, and "142" is used whole. An empty address gives an
// empty proposal.
QString proposedCameraPort(const QString& address) {
  if (address.isEmpty()) return QString();
  const QString tail = address.right(3);
  QString octet;
  if (tail.at(0) == u'.')
    octet = address.right(2);
  else if (tail.size() > 1 && tail.at(1) == u'.')
    octet = address.right(1);
  else
    octet = tail;
  return QString::number(CDlgIPSet::kPortBase + textnum::toInt(octet));
}

bool isDottedIPv4(const QString& text) {
  // Anchored, so the whole text has to match. The pattern still lets 999 through, which the loop
  // below refuses; three digits at most cannot overflow toInt().
  static const QRegularExpression form(QRegularExpression::anchoredPattern(
      QStringLiteral("([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})")));
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return false;
  for (int i = 1; i <= 4; ++i)
    if (m.captured(i).toInt() > 255) return false;
  return true;
}

const QString& CDlgIPSet::addressRefusedText() {
  static const QString text = QStringLiteral("Invalid IP address.");
  return text;
}

const QString& CDlgIPSet::portRefusedText() {
  static const QString text = QStringLiteral("Invalid port (0 - %1).").arg(kMaxPort);
  return text;
}

CDlgIPSet::CDlgIPSet(ViewRecord& view, int camera, QWidget* parent)
    : QDialog(parent), view_(view), m_nCamIndex(camera) {
  setWindowTitle(QStringLiteral("IP SET"));
  ip_ = new QLineEdit(this);
  port_ = new QLineEdit(this);
  name_ = new QLineEdit(this);
  group_ = new QComboBox(this);
  types_ = new QButtonGroup(this);
  auto* typeRow = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    type_[i] = new QRadioButton(QString::number(kTypeRadios[i]), this);
    types_->addButton(type_[i], i);
    typeRow->addWidget(type_[i]);
  }
  dual_ = new QCheckBox(QStringLiteral("Dual Camera"), this);
  copy_ = new QCheckBox(QStringLiteral("Copy"), this);
  modify_ = new QCheckBox(QStringLiteral("Use"), this);
  modify_->hide();  // a hidden option; always saved as 0

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* link = new QPushButton(QStringLiteral("Link"), this);
  auto* unlink = new QPushButton(QStringLiteral("Unlink"), this);
  // With auto-default on, Enter on a focused Link or Unlink button would click it; the
  // DialogEnterKey below is given OnBnClickedOk() instead.
  for (QPushButton* b : {ok, link, unlink}) b->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("IP:"), ip_);
  form->addRow(QStringLiteral("Port:"), port_);
  form->addRow(QStringLiteral("Name:"), name_);
  form->addRow(QStringLiteral("Group:"), group_);
  form->addRow(QStringLiteral("Type:"), typeRow);
  form->addRow(QStringLiteral("Dual:"), dual_);
  form->addRow(QStringLiteral("Copy:"), copy_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(link);
  buttons->addWidget(unlink);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addWidget(modify_);
  all->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, &CDlgIPSet::OnBnClickedOk);
  connect(link, &QPushButton::clicked, this, &CDlgIPSet::OnBnClickedLink);
  connect(unlink, &QPushButton::clicked, this, &CDlgIPSet::OnBnClickedUnlink);
  new DialogEnterKey(this, [this] { OnBnClickedOk(); });
  // The port proposal follows the focus into the port field.
  port_->installEventFilter(this);
  OnInitDialog();
}

void CDlgIPSet::OnInitDialog() {
  setWindowTitle(QStringLiteral("Cam %1 Set").arg(m_nCamIndex + 1));
  group_->clear();
  // List index 0 is group 1, hence the one taken off or added wherever the selection is set or
  // read.
  for (int g = 1; g <= 20; ++g) group_->addItem(view_.m_strGroupName[g]);
  const CDlgLive* u = unit();
  // Without a unit the fields stay blank, and SaveCameraSettings() refuses to save them.
  if (!u) return;
  ip_->setText(u->m_strIP);
  port_->setText(QString::number(u->m_nPort));
  name_->setText(u->m_strPos);
  types_->setExclusive(false);  // an exclusive group cannot be left with none checked
  for (QRadioButton* radio : type_) radio->setChecked(false);
  types_->setExclusive(true);
  // A type that no radio stands for leaves all three unchecked, and chosenType() then returns the
  // stored type unchanged.
  if (const int typeIndex = typeRadioOf(u->m_nType); typeIndex >= 0)
    type_[typeIndex]->setChecked(true);
  dual_->setChecked(u->m_bDual != 0);
  copy_->setChecked(u->m_bCopy != 0);
  modify_->setChecked(false);
  // A group outside 1 to 20 selects nothing; index -1 is saved as group 0.
  group_->setCurrentIndex(u->m_nGroup >= 1 && u->m_nGroup <= 20 ? u->m_nGroup - 1 : -1);
}

// Null for an index outside the record or an empty slot, so callers test the result before using
// it.
CDlgLive* CDlgIPSet::unit() const {
  if (m_nCamIndex < 0 || m_nCamIndex >= ViewRecord::kCameraCount) return nullptr;
  return view_.m_pLive[m_nCamIndex];
}

bool CDlgIPSet::inputAccepted() const {
  // An empty address is a camera not in use; anything else must be an address
  // the link can send to.
  if (!ip_->text().isEmpty() && !isDottedIPv4(ip_->text())) {
    messageBox(addressRefusedText());
    return false;
  }
  // Port 0 passes: it stands for no port, and OnBnClickedLink() does not link such a camera.
  const int port = textnum::toInt(port_->text());
  if (port < 0 || port > kMaxPort) {
    messageBox(portRefusedText());
    return false;
  }
  return true;
}

bool CDlgIPSet::SaveCameraSettings() {
  CDlgLive* u = unit();
  if (!u || !inputAccepted()) return false;
  if (!WriteCameraSettings()) {
    tellSettingsNotSaved(view_.m_nLang);
    return false;
  }
  // Stopped before its address and port change, but only after the file is written, so a failed
  // save does not cut a working connection.
  if (u->m_bConnected) u->StopLink();  // the link flag stays: the watchdog relinks
  u->m_nPort = textnum::toInt(port_->text());
  u->m_strIP = ip_->text();
  u->m_strPos = name_->text();
  u->m_nType = chosenType();
  u->m_bDual = dual_->isChecked() ? 1 : 0;
  u->m_bCopy = copy_->isChecked() ? 1 : 0;
  u->m_nGroup = group_->currentIndex() + 1;
  u->m_bModify = modify_->isChecked() ? 1 : 0;
  return true;
}

int CDlgIPSet::chosenType() const {
  const CDlgLive* u = unit();
  const int stored = u ? u->m_nType : kTypeRadios[0];
  const int checked = types_->checkedId();
  // The radio of the sensor already stored keeps its value: a 384 stays 384
  // rather than turning into 320, and with none checked nothing changes.
  if (checked < 0 || checked == typeRadioOf(stored)) return stored;
  return kTypeRadios[checked];
}

int CDlgIPSet::typeRadioOf(int type) {
  // The 2 is a fixed position in kTypeRadios; reordering that table would make a 384 select the
  // wrong radio.
  if (type == 384) return 2;  // the 384 x 288 sensor is the one "320" names
  for (int i = 0; i < 3; ++i)
    if (kTypeRadios[i] == type) return i;
  // checkedId() also gives -1 when nothing is checked, which is why chosenType() tests for a
  // negative id before it compares the two.
  return -1;
}

bool CDlgIPSet::WriteCameraSettings() const {
  // The section counts from 0 while the title counts from 1: the dialog titled "Cam 1 Set" writes
  // CAM0.
  const QString section = QStringLiteral("CAM%1").arg(m_nCamIndex);
  return updateIniFile(view_.m_strIniPath, [&](IniFile& ini) {
    ini.setValue(section, u"IP", ip_->text());
    ini.setValue(section, u"PORT", QString::number(textnum::toInt(port_->text())));
    ini.setValue(section, u"TYPE", QString::number(chosenType()));
    ini.setValue(section, u"POS", name_->text());
    ini.setValue(section, u"DUAL", QString::number(dual_->isChecked() ? 1 : 0));
    ini.setValue(section, u"GROUP", QString::number(group_->currentIndex() + 1));
    ini.setValue(section, u"COPY", QString::number(copy_->isChecked() ? 1 : 0));
    ini.setValue(section, u"MODIFY", QString::number(modify_->isChecked() ? 1 : 0));
  });
}

void CDlgIPSet::OnBnClickedOk() {
  // After a failed save the dialog stays open with the fields as typed.
  if (!SaveCameraSettings()) return;
  accept();
}

void CDlgIPSet::OnBnClickedLink() {
  if (!SaveCameraSettings()) return;
  CDlgLive* u = unit();
  // A camera saved without a port or address is not linked and its flag is left alone, yet the
  // dialog still closes.
  if (u && u->m_nPort != 0 && !u->m_strIP.isEmpty()) {
    u->Relink();
    view_.m_bLink[m_nCamIndex] = 1;
  }
  accept();
}

void CDlgIPSet::OnBnClickedUnlink() {
  if (CDlgLive* u = unit()) {
    // Only a connected camera is stopped and its cells darkened: one that
    // never answered has no live cells to darken, and loses only its flag.
    if (u->m_bConnected) {
      u->StopLink();
      // The callback is optional. It runs after the link has stopped but while the camera's link
      // flag is still set.
      if (unlinkShown_) unlinkShown_(m_nCamIndex);
    }
    view_.m_bLink[m_nCamIndex] = 0;
  }
  accept();
}

void CDlgIPSet::OnEnSetfocusPort() {
  // Only a field without a port is filled: a click into a working port must
  // not change where the camera is reached.
  if (textnum::toInt(port_->text()) != 0) return;
  port_->setText(proposedCameraPort(ip_->text()));
}

void CDlgIPSet::closeEvent(QCloseEvent* event) {
  // The close box saves nothing; the opener ignores the result.
  event->accept();
  done(QDialog::Accepted);
}

bool CDlgIPSet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == port_ && event->type() == QEvent::FocusIn) OnEnSetfocusPort();
  // The event is passed on after the proposal, so the port field still takes the focus as usual.
  return QDialog::eventFilter(watched, event);
}
