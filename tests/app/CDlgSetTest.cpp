/*
 * Drives the settings window by filling its fields, calling its button handlers directly and then
 * reading back the settings file, the view and the recorded messages. Tests that need only the
 * window's own work use SettingsFixture, which loads settings without opening any windows. Those
 * that look at the group tabs, the page shift or the PLC connection start a full ViewFixture
 * instead. The view is the state shared between dialogs: access level, use flags and values
 * outlive one CDlgSet and are seen by the next one opened on the same view. Handlers that open a
 * modal dialog block, so their answer is queued on a timer before the call.
 */
#include "app/CDlgSet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "ViewFixture.h"
#include "app/CDlgGroupName.h"
#include "app/CDlgInfo.h"
#include "app/CDlgPW.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/PasswordHash.h"
#include "platform/SecretBox.h"
#include "widgets/WindowOrder.h"

namespace {

// A view on a settings file, with its paths and settings loaded but no
// windows: enough for the settings window's own work.
struct SettingsFixture {
  // The view gets its paths before LoadSettings runs, so that the load works on this fixture's
  // home folder and the text passed in.
  explicit SettingsFixture(const QByteArray& ini = ViewFixture::baseSettings()) : f(ini) {
    f.view->initPaths(f.home.path());
    f.view->LoadSettings();
  }
  // Looks in the file and not in the view, so a test can tell what was written from what is merely
  // held in memory. A key that was never written comes back empty, just like a key with an empty
  // value.
  QString value(const char* section, const char* key) const {
    return profileString(f.home.file(QStringLiteral("YRALumet.ini")), QString::fromLatin1(section),
                         QString::fromLatin1(key));
  }
  // The raw text serves checks that a key lookup cannot make, such as a password appearing nowhere
  // in the file. A file that cannot be opened gives an empty array, which a search for absent text
  // cannot tell from a file without it.
  QByteArray fileText() const {
    QFile file(f.home.file(QStringLiteral("YRALumet.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  CYRALumetView& view() { return *f.view; }
  ViewFixture f;
};

// Keeps the order in which the messages were shown, so comparing the whole list checks their
// number and sequence as well as their wording.
QStringList texts(const RecordingMessageService& messages) {
  QStringList out;
  for (const auto& m : messages.shown) out << m.text;
  return out;
}

}  // namespace

TEST(CDlgSet, ApplyWritesEveryKeyInItsForm) {
  SettingsFixture s;
  RecordingMessageService messages;
  CDlgSet dialog(s.view());
  dialog.path->setText(QStringLiteral("/data/rec/"));
  dialog.eRec->setChecked(true);
  dialog.eRecIR->setChecked(true);
  dialog.eRecCMOS->setChecked(false);
  dialog.eRecCap->setChecked(true);
  // With the first level off, the record level is stored as 2, in the file as E_REC_LEVEL and in
  // the view as m_nERecLevel.
  dialog.eRecLv1->setChecked(false);
  dialog.aRec->setChecked(true);
  dialog.aRecIR->setChecked(false);
  dialog.aRecCMOS->setChecked(true);
  dialog.autoEraser->setChecked(true);
  // The file gets one decimal, 12.3, while the view keeps 12.34.
  dialog.eraserPer->setText(QStringLiteral("12.34"));
  // The fraction is cut, not rounded: 2.7 becomes 2 in both the file and the view.
  dialog.shift->setText(QStringLiteral("2.7"));
  dialog.shiftAuto->setChecked(true);
  // Stored as typed, so the file holds 5x, while the view takes the leading number, 5.
  dialog.shiftSpeed->setText(QStringLiteral("5x"));
  dialog.shiftEnd->setText(QStringLiteral("64"));
  dialog.fontSize->setCurrentIndex(2);
  dialog.color->setCurrentIndex(3);
  dialog.delay->setText(QStringLiteral("7"));
  dialog.realarm->setText(QStringLiteral("120"));
  dialog.smsUse->setChecked(true);
  dialog.smsIP->setText(QStringLiteral("10.0.0.9"));
  // Unlike the shift speed and the database port, this port is written as the number that was
  // read: 9000abc gives 9000, whereas the database's 1433x stays as it is.
  dialog.smsPort->setText(QStringLiteral("9000abc"));
  dialog.smsNum[0]->setText(QStringLiteral("010-1234"));
  dialog.smsNum[4]->setText(QStringLiteral("010-5678"));
  dialog.smsMax->setText(QStringLiteral("30"));
  dialog.dbUse->setChecked(true);
  dialog.dbIP->setText(QStringLiteral("10.0.0.20"));
  dialog.dbPort->setText(QStringLiteral("1433x"));
  dialog.dbID->setText(QStringLiteral("sa"));
  dialog.deltaUse->setChecked(true);
  dialog.towerUse->setChecked(true);
  dialog.errorView->setChecked(false);
  dialog.autoLink->setChecked(true);
  dialog.serverPort->setText(QStringLiteral("1502 "));
  dialog.plcUse->setChecked(true);
  dialog.plcIP->setText(QStringLiteral("10.0.0.40"));
  dialog.siemensUse->setChecked(true);
  dialog.siemensIP->setText(QStringLiteral("10.0.0.50"));
  dialog.siemensDelay->setText(QStringLiteral("31"));
  // A negative interval is accepted without a message and reaches both the file and the view as
  // -4.
  dialog.siemensInterval->setText(QStringLiteral("-4"));
  dialog.siemensCount->setText(QStringLiteral("6q"));
  dialog.autoLight->setChecked(false);
  // Calling the handler directly, and setting fields from code, works whatever the access level
  // is, since disabled widgets still take setText and setChecked.
  dialog.OnBnClickedApply();

  // No message is due, because the delay of 7 lies within 0 to 10 and the repeat time of 120 is
  // not below 60.
  EXPECT_TRUE(messages.shown.empty()) << texts(messages).join(u'|').toStdString();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  struct Key {
    const char* section;
    const char* key;
    const char* text;
  };
  // The expected values are texts and not numbers, because the written form is what matters here:
  // 12.3, 5x and 9000 come from three different ways of storing a field.
  const Key keys[] = {
      {"SET", "PATH", "/data/rec/"},
      {"SET", "E_REC", "1"},
      {"SET", "E_REC_IR", "1"},
      {"SET", "E_REC_CMOS", "0"},
      {"SET", "E_REC_CAP", "1"},
      {"SET", "E_REC_LEVEL", "2"},
      {"SET", "A_REC", "1"},
      {"SET", "A_REC_IR", "0"},
      {"SET", "A_REC_CMOS", "1"},
      {"SET", "AUTOERASER", "1"},
      {"SET", "ERASERPER", "12.3"},
      {"SET", "SHIFT", "2"},
      {"SET", "SHIFT_AUTO", "1"},
      {"SET", "SHIFT_SPEED", "5x"},
      {"SET", "SHIFT_END", "64"},
      {"SET", "FONTSIZE", "2"},
      {"SET", "COLOR", "3"},
      {"SET", "DELAY", "7"},
      {"SET", "REALARM", "120"},
      {"SMS", "USE", "1"},
      {"SMS", "IP", "10.0.0.9"},
      {"SMS", "PORT", "9000"},
      {"SMS", "NUM1", "010-1234"},
      {"SMS", "NUM5", "010-5678"},
      {"SMS", "MAX", "30"},
      {"DB", "USE", "1"},
      {"DB", "IP", "10.0.0.20"},
      {"DB", "PORT", "1433x"},
      {"DB", "ID", "sa"},
      {"SET", "DELTA_USE", "1"},
      {"SET", "TOWER_USE", "1"},
      {"SET", "ERROR_VIEW", "0"},
      {"SET", "AUTOLINK", "1"},
      {"SET", "PLC_USE", "1"},
      {"SET", "PLC_IP", "10.0.0.40"},
      {"SET", "SIMENS_USE", "1"},
      {"SET", "SIMENS_IP", "10.0.0.50"},
      {"SET", "SIMENS_DELAY", "31"},
      {"SET", "SIMENS_INTERVAL", "-4"},
      {"SET", "SIMENS_COUNT", "6q"},
      {"ETC", "LIGHT", "0"},
  };
  for (const Key& k : keys) {
    EXPECT_EQ(s.value(k.section, k.key), QString::fromUtf8(k.text)) << k.section << "/" << k.key;
  }
  // SERVER_PORT is written as typed (the reader trims it).
  EXPECT_TRUE(s.fileText().contains("SERVER_PORT=1502"));

  // The view takes its values from the fields and not from a reload of the file: an eraser share
  // of 12.34 could not come back from the 12.3 stored there.
  const CYRALumetView& v = s.view();
  EXPECT_EQ(v.recordRoot(), QStringLiteral("/data/rec/"));
  EXPECT_EQ(v.m_nERecLevel, 2);
  EXPECT_EQ(v.m_bARecCMOS, 1);
  EXPECT_FLOAT_EQ(v.m_fEraserPer, 12.34f);
  EXPECT_EQ(v.m_nShift, 2);
  EXPECT_EQ(v.m_nShiftSpeed, 5);
  EXPECT_EQ(v.m_nShiftEnd, 64);
  EXPECT_EQ(v.m_nFontSize, 2);
  EXPECT_EQ(v.m_nColor, 3);
  EXPECT_EQ(v.m_nDelay, 7);
  EXPECT_EQ(v.m_nRealarm, 120);
  EXPECT_EQ(v.m_Sms.m_nPort, 9000);
  EXPECT_EQ(v.m_nServerPort, 1502);
  EXPECT_EQ(v.m_nSiemensInterval, -4);
  EXPECT_EQ(v.m_nSiemensCount, 6);
  EXPECT_EQ(v.m_bLight, 0);
  EXPECT_EQ(v.m_bPlcUse, 1);
  // Nothing Apply must leave alone.
  EXPECT_TRUE(s.value("SET", "DELTA_TOTAL_ALLOW").isEmpty());
  EXPECT_TRUE(s.value("SET", "GROUP1").isEmpty());
}

// A delay outside 0 to 10 falls to 0 and not to the nearer bound, so 12 is stored as 0. A repeat
// time below 60 is raised to 60, so 59 and an empty field both give 60. Each correction has its
// own message, the one for the delay first, and Apply still stores the corrected values.
TEST(CDlgSet, ApplyReplacesOutOfRangeAlarmTimesWithAMessage) {
  struct Case {
    const char* delay;
    const char* realarm;
    int delayStored;
    int realarmStored;
    QStringList messages;
  };
  // Settings without a LANG line give Korean messages. This one says that the delay must be 0 to
  // 10 seconds, the next that the repeat time is at least 60 seconds.
  const QString delayText = QStringLiteral("이벤트 딜레이 설정은 0~10초입니다");
  const QString realarmText = QStringLiteral("이벤트 재알림 주기 최소시간은 60초입니다");
  const Case cases[] = {
      {"11", "60", 0, 60, {delayText}},
      {"-1", "61", 0, 61, {delayText}},
      {"10", "59", 10, 60, {realarmText}},
      {"0", "", 0, 60, {realarmText}},
      {"abc", "x", 0, 60, {realarmText}},  // no digits: 0 without a message
      {"12", "-5", 0, 60, {delayText, realarmText}},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each case keeps the messages and stored values of one case out of the
    // next.
    SettingsFixture s;
    RecordingMessageService messages;
    CDlgSet dialog(s.view());
    dialog.delay->setText(QString::fromLatin1(c.delay));
    dialog.realarm->setText(QString::fromLatin1(c.realarm));
    dialog.OnBnClickedApply();
    EXPECT_EQ(texts(messages), c.messages) << c.delay << " " << c.realarm;
    EXPECT_EQ(s.view().m_nDelay, c.delayStored);
    EXPECT_EQ(s.view().m_nRealarm, c.realarmStored);
    EXPECT_EQ(s.value("SET", "DELAY"), QString::number(c.delayStored));
    EXPECT_EQ(s.value("SET", "REALARM"), QString::number(c.realarmStored));
  }
}

TEST(CDlgSet, OpeningShowsTheViewAndHidesTheSectionsNotInUse) {
  // The keys before the first section header belong to the section the base settings end in, which
  // must be SET. Keys for that section therefore have to come before any header added here.
  SettingsFixture s(ViewFixture::baseSettings() +
                    "E_REC=0\nDELAY=3\nREALARM=90\nERASERPER=25\nCOLOR=2\nFONTSIZE=1\n"
                    "PLC_USE=1\nPLC_IP=10.1.1.1\n[DB]\nUSE=0\nPW=clear\n[SMS]\nUSE=1\nPORT=7000\n");
  CDlgSet dialog(s.view());
  EXPECT_FALSE(dialog.eRec->isChecked());
  // The dialog is not shown in this test, so isVisible() would be false for every child.
  // isHidden() still tells whether the widget itself was hidden.
  EXPECT_TRUE(dialog.eRecIR->isHidden());
  EXPECT_TRUE(dialog.eRecLv2->isChecked());
  EXPECT_FALSE(dialog.eRecLv2->isEnabled());
  EXPECT_EQ(dialog.delay->text(), QStringLiteral("3"));
  EXPECT_EQ(dialog.realarm->text(), QStringLiteral("90"));
  EXPECT_EQ(dialog.eraserPer->text(), QStringLiteral("25.0"));
  EXPECT_EQ(dialog.color->currentIndex(), 2);
  EXPECT_EQ(dialog.fontSize->currentText(), QStringLiteral("Big"));
  EXPECT_FALSE(dialog.plcIP->isHidden());
  EXPECT_EQ(dialog.plcDO->text(), QStringLiteral("0"));
  EXPECT_TRUE(dialog.dbIP->isHidden());
  // The field stays empty although a password is stored, so opening the window does not reveal it.
  EXPECT_TRUE(dialog.dbPW->text().isEmpty());
  EXPECT_EQ(dialog.dbName->text(), QStringLiteral("IRDB"));
  EXPECT_FALSE(dialog.smsPort->isHidden());
  EXPECT_EQ(dialog.smsPort->text(), QStringLiteral("7000"));
  EXPECT_TRUE(dialog.smsData->isHidden());
  // Rows count from 0 and groups from 1, so row 0 is group 1 and row 19 is group 20. Column 0
  // holds the number and column 1 the name.
  EXPECT_EQ(dialog.groupList->item(0, 1)->text(), QStringLiteral("ZONE1"));
  EXPECT_EQ(dialog.groupList->item(19, 0)->text(), QStringLiteral("20"));
}

TEST(CDlgSet, UseBoxesOfSmsDbAndDeltaFlipTheViewAtOnceButNotTheFile) {
  SettingsFixture s(ViewFixture::baseSettings() + "[SMS]\nUSE=0\n");
  CDlgSet dialog(s.view());
  // click() does nothing on a disabled button, which is why the flag stays 0 until the level is
  // raised.
  dialog.smsUse->click();  // disabled below level 2
  EXPECT_EQ(s.view().m_Sms.m_bUse, 0);
  dialog.EnableByLevel(2);
  dialog.smsUse->click();
  dialog.dbUse->click();
  dialog.deltaUse->click();
  EXPECT_EQ(s.view().m_Sms.m_bUse, 1);
  EXPECT_EQ(s.view().m_Db.m_bUse, 1);
  EXPECT_EQ(s.view().m_bDeltaUse, 1);
  EXPECT_FALSE(dialog.smsIP->isHidden());
  EXPECT_FALSE(dialog.dbIP->isHidden());
  EXPECT_FALSE(dialog.batchSet->isHidden());
  dialog.reject();  // the close box
  EXPECT_EQ(s.value("SMS", "USE"), QStringLiteral("0"));
  // Closing does not undo the click: the view keeps 1 while the file still says 0, so the two
  // differ at this point.
  EXPECT_EQ(s.view().m_Sms.m_bUse, 1);
}

TEST(CDlgSet, DatabasePasswordIsStoredProtectedAndAnEmptyFieldKeepsIt) {
  SettingsFixture s(ViewFixture::baseSettings() + "[DB]\nPW=older-clear\n");
  {
    // An older clear-text value is replaced by its protected form.
    CDlgSet dialog(s.view());
    dialog.OnBnClickedApply();
  }
  // The stored text can be read back only with the key file it was protected with, so the path is
  // asked of CDlgSet and not built here.
  const QString key = CDlgSet::databaseKeyFile(s.view());
  QString stored = s.value("DB", "PW");
  EXPECT_TRUE(secret::isProtected(stored));
  EXPECT_FALSE(s.fileText().contains("older-clear"));
  EXPECT_EQ(secret::reveal(stored, key), QStringLiteral("older-clear"));
  {
    CDlgSet dialog(s.view());
    EXPECT_TRUE(dialog.dbPW->text().isEmpty());
    dialog.dbPW->setText(QStringLiteral("n3w-Secret"));
    dialog.OnBnClickedApply();
    // Apply clears the field once the password is stored, so the clear text does not linger in the
    // window.
    EXPECT_TRUE(dialog.dbPW->text().isEmpty());
  }
  stored = s.value("DB", "PW");
  EXPECT_FALSE(s.fileText().contains("n3w-Secret"));
  EXPECT_EQ(secret::reveal(stored, key), QStringLiteral("n3w-Secret"));
  // The view holds the protected text too, so code that needs the password itself must pass
  // m_strPW through secret::reveal.
  EXPECT_EQ(s.view().m_Db.m_strPW, stored);
  {
    // An empty field keeps the stored one, unchanged.
    CDlgSet dialog(s.view());
    dialog.OnBnClickedApply();
  }
  // The stored texts are compared, not the revealed passwords, so protecting the same password
  // again into a different text would fail here.
  EXPECT_EQ(s.value("DB", "PW"), stored);
}

TEST(CDlgSet, ControlsFollowTheAccessLevel) {
  SettingsFixture s;
  CDlgSet dialog(s.view());
  // Passes only if every widget in the group has the wanted state. An empty group would pass as
  // well, which the contains() checks further down rule out for both lists.
  auto enabled = [](const QList<QWidget*>& group, bool on) {
    for (QWidget* w : group) {
      if (w->isEnabled() != on) return false;
    }
    return true;
  };
  EXPECT_TRUE(enabled(dialog.level1Controls(), false));
  EXPECT_TRUE(enabled(dialog.level2Controls(), false));
  // These controls work without a login: linking, the PLC test, Apply and the display mode
  // buttons.
  EXPECT_TRUE(dialog.autoLink->isEnabled());
  EXPECT_TRUE(dialog.testOn->isEnabled());
  EXPECT_TRUE(dialog.apply[0]->isEnabled());
  EXPECT_TRUE(dialog.mainMode[2]->isEnabled());
  EXPECT_TRUE(dialog.level1Controls().contains(dialog.delay));
  EXPECT_TRUE(dialog.level2Controls().contains(dialog.dbPW));

  dialog.EnableByLevel(1);
  EXPECT_TRUE(enabled(dialog.level1Controls(), true));
  EXPECT_TRUE(enabled(dialog.level2Controls(), false));
  dialog.EnableByLevel(2);
  EXPECT_TRUE(enabled(dialog.level1Controls(), true));
  EXPECT_TRUE(enabled(dialog.level2Controls(), true));
  // EnableByLevel also records the level in the view, which is where a window opened later finds
  // it.
  EXPECT_EQ(s.view().AccessLevel, 2);
  // This button is in neither list: both have just been found fully enabled, yet it stays
  // disabled.
  EXPECT_FALSE(dialog.eRecLv2->isEnabled());

  // A reopened window shows the level already reached.
  CDlgSet again(s.view());
  EXPECT_TRUE(enabled(again.level2Controls(), true));
}

// Starts from a file holding the hash of "one" for level 1 under PW and the hash of "two" for
// level 2 under PW2, with messages recorded for the whole test.
class CDlgSetLogin : public ::testing::Test {
 protected:
  CDlgSetLogin()
      : s(ViewFixture::baseSettings() + "PW=" + password::hash(QStringLiteral("one")).toUtf8() +
          "\nPW2=" + password::hash(QStringLiteral("two")).toUtf8() + "\n") {}
  // The handler returns nothing, so the outcome is read from the access level it leaves in the
  // view.
  int login(CDlgSet& dialog, const QString& typed) {
    dialog.login->setText(typed);
    dialog.OnBnClickedLogin();
    return s.view().AccessLevel;
  }
  SettingsFixture s;
  RecordingMessageService messages;
};

TEST_F(CDlgSetLogin, LevelsFromTheStoredHashesAndWrongTextsFallToZero) {
  CDlgSet dialog(s.view());
  EXPECT_EQ(login(dialog, QStringLiteral("one")), 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("Login success!"));
  EXPECT_EQ(messages.shown[0].caption, QStringLiteral("welcome"));
  EXPECT_EQ(login(dialog, QStringLiteral("two")), 2);
  // Reaching level 2 shows no message; the one recorded is still that of the level 1 login.
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(dialog.dbPW->isEnabled());
  // The comparison is exact: another case, an empty text and a trailing space all fail. The first
  // wrong text is typed at level 2, so it also shows that a failed login takes away a level
  // already reached and locks both groups again.
  for (const QString& wrong : {QStringLiteral("ONE"), QString(), QStringLiteral("one ")}) {
    messages.shown.clear();
    EXPECT_EQ(login(dialog, wrong), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("패스워드를 확인해 주세요"));
    EXPECT_FALSE(dialog.delay->isEnabled());
    EXPECT_FALSE(dialog.dbPW->isEnabled());
  }
  // Only hashes are in the file.
  const QByteArray text = s.fileText();
  EXPECT_FALSE(text.contains("PW=one"));
  EXPECT_FALSE(text.contains("PW2=two"));
}

TEST_F(CDlgSetLogin, EnterRunsTheLoginAndEscDoesNotClose) {
  CDlgSet dialog(s.view());
  dialog.login->setText(QStringLiteral("two"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&dialog, &enter);
  EXPECT_EQ(s.view().AccessLevel, 2);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // A value that neither accept() nor reject() would set. If it survives the Esc key, the dialog
  // was not closed by either of them.
  dialog.setResult(-1);
  QCoreApplication::sendEvent(&dialog, &esc);
  EXPECT_EQ(dialog.result(), -1);
  EXPECT_TRUE(s.value("SET", "DELAY").isEmpty());  // Enter never applies
}

TEST_F(CDlgSetLogin, PasswordChangeWritesAFreshHashAndKeepsTheLevel) {
  // The level is set directly, without a login, so that the check further down can show that the
  // password change leaves it alone.
  s.view().AccessLevel = 1;
  CDlgPW change(s.view());
  change.passwordEdit()->setText(QStringLiteral("n3w"));
  change.OnBnClickedOk();
  const QString stored = s.value("SET", "PW");
  EXPECT_TRUE(password::isHashed(stored));
  EXPECT_TRUE(password::matches(QStringLiteral("n3w"), stored));
  EXPECT_FALSE(s.fileText().contains("n3w\n"));
  EXPECT_TRUE(change.passwordEdit()->text().isEmpty());
  EXPECT_EQ(s.view().AccessLevel, 1);
  EXPECT_TRUE(messages.shown.empty());
  // The same view is used with no LoadSettings in between, so the new password counts at once and
  // the old one fails at once.
  CDlgSet dialog(s.view());
  EXPECT_EQ(login(dialog, QStringLiteral("one")), 0);
  EXPECT_EQ(login(dialog, QStringLiteral("n3w")), 1);
}

TEST(CDlgSet, ClearTextLevel1PasswordLogsInAndApplyStoresItsHash) {
  SettingsFixture s(ViewFixture::baseSettings() + "PW=Older1\n");
  RecordingMessageService messages;
  CDlgSet dialog(s.view());
  // The login has to come before Apply, since afterwards only the hash is left and the clear-text
  // comparison would no longer be exercised.
  dialog.login->setText(QStringLiteral("Older1"));
  dialog.OnBnClickedLogin();
  EXPECT_EQ(s.view().AccessLevel, 1);
  dialog.OnBnClickedApply();
  const QString stored = s.value("SET", "PW");
  EXPECT_TRUE(password::isHashed(stored));
  EXPECT_TRUE(password::matches(QStringLiteral("Older1"), stored));
}

TEST(CDlgSet, BatchSetWritesTheAllowanceOfEveryCamera) {
  SettingsFixture s;
  CDlgSet dialog(s.view());
  // One entry ends up in three forms: the common key keeps 4.26x as typed, the view takes 4.26,
  // and each camera's own key gets one decimal, rounded to 4.3.
  dialog.deltaAllow->setText(QStringLiteral("4.26x"));
  dialog.OnBnClickedBatchSet();
  EXPECT_EQ(s.value("SET", "DELTA_TOTAL_ALLOW"), QStringLiteral("4.26x"));
  EXPECT_FLOAT_EQ(s.view().m_fDeltaTotalAllow, 4.26f);
  EXPECT_EQ(s.value("CAM0", "DELTA_ALLOW"), QStringLiteral("4.3"));
  EXPECT_EQ(s.value("CAM199", "DELTA_ALLOW"), QStringLiteral("4.3"));
}

TEST(CDlgSet, DisplayModeButtonsWriteEveryCameraAtOnce) {
  SettingsFixture s;
  CDlgSet dialog(s.view());
  dialog.mainMode[2]->click();
  dialog.subMode[1]->click();
  // The first, one middle and the last camera stand for the whole range of 0 to 199. The clicks
  // write the file directly, with no login and no Apply.
  for (const char* cam : {"CAM0", "CAM57", "CAM199"}) {
    EXPECT_EQ(s.value(cam, "OPTION_A"), QStringLiteral("2"));
    EXPECT_EQ(s.value(cam, "OPTION_A2"), QStringLiteral("1"));
  }
}

TEST(CDlgSet, PlcTestWithoutTheLinkShowsTheMessage) {
  SettingsFixture s;
  RecordingMessageService messages;
  CDlgSet dialog(s.view());
  // No connection was made by this fixture, so each of the two presses shows its own "not
  // connected" message and sends nothing.
  dialog.OnBnClickedTestOn();
  dialog.OnBnClickedTestOff();
  EXPECT_EQ(texts(messages), QStringList({QStringLiteral("연결되어 있지 않습니다."),
                                          QStringLiteral("연결되어 있지 않습니다.")}));
}

TEST(CDlgGroupName, WritesTheNameAndEmptyGroupOneBecomesZone1) {
  SettingsFixture s;
  struct Case {
    int group;
    const char* typed;
    const char* stored;
  };
  // An empty name is replaced for group 1 only; group 5 may be left blank and is stored that way.
  for (const Case& c : {Case{3, "Furnace A", "Furnace A"}, Case{1, "", "ZONE1"}, Case{5, "", ""}}) {
    s.view().m_strGroupName[c.group] = QStringLiteral("old");
    CDlgGroupName dialog(s.view(), c.group);
    EXPECT_EQ(dialog.nameEdit()->text(), QStringLiteral("old"));
    dialog.nameEdit()->setText(QString::fromUtf8(c.typed));
    dialog.OnBnClickedOk();
    EXPECT_EQ(s.view().m_strGroupName[c.group], QString::fromUtf8(c.stored));
    EXPECT_EQ(s.value("SET", QStringLiteral("GROUP%1").arg(c.group).toLatin1().constData()),
              QString::fromUtf8(c.stored));
  }
  // The lookup above would also return empty for a missing key, so the raw line proves that GROUP5
  // was really written. Either line ending is accepted.
  EXPECT_TRUE(s.fileText().contains("GROUP5=\n") || s.fileText().contains("GROUP5=\r\n"));
}

TEST(CDlgGroupName, NewNameReachesTheGroupTabs) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CDlgSet dialog(*f.view);
  // Row 3 stands for group 4, which is the name checked afterwards.
  dialog.groupList->selectRow(3);
  // The dialog is modal: answer it as soon as it opens.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* names = qobject_cast<CDlgGroupName*>(w); names && names->isVisible()) {
        names->nameEdit()->setText(QStringLiteral("Kiln"));
        names->OnBnClickedOk();
      }
    }
  });
  // Returns only after the name dialog has closed; the queued answer runs inside that dialog's own
  // event loop.
  dialog.OnNMDblclkGroupList();
  EXPECT_EQ(f.view->m_strGroupName[4], QStringLiteral("Kiln"));
  EXPECT_EQ(dialog.groupList->item(3, 1)->text(), QStringLiteral("Kiln"));
  QStringList tabs;
  for (int i = 0; i < f.view->m_pTabGroup->count(); ++i) tabs << f.view->m_pTabGroup->tabText(i);
  EXPECT_TRUE(tabs.contains(QStringLiteral("Kiln"))) << tabs.join(u',').toStdString();
}

TEST(CDlgSet, PlcTestButtonsSendTheCoilFrames) {
  // Two local servers on free ports stand in for the checker and the PLC, each of which the
  // started view connects to.
  QTcpServer checker;
  ASSERT_TRUE(checker.listen(QHostAddress::LocalHost, 0));
  QTcpServer plc;
  ASSERT_TRUE(plc.listen(QHostAddress::LocalHost, 0));
  QByteArray plcBytes;
  QObject::connect(&plc, &QTcpServer::newConnection, [&] {
    QTcpSocket* side = plc.nextPendingConnection();
    // The socket pointer is captured by copy, because the local variable is gone by the time data
    // arrives.
    QObject::connect(side, &QTcpSocket::readyRead, [&, side] { plcBytes += side->readAll(); });
  });
  ViewFixture f(ViewFixture::plcAndCheckerSettings(checker.serverPort()), plc.serverPort());
  ASSERT_TRUE(f.start());
  f.view->LinkAll();
  // The connection stays; only the per-second outputs stop writing their coils.
  f.view->m_bPlcUse = 0;
  // The new connection first switches every output off: 8 frames of 12 bytes.
  ASSERT_TRUE(testsupport::waitUntil([&] { return plcBytes.size() >= 96; }));
  // Waits a little longer after the 96th byte, so that any extra frame would show up in the exact
  // count that follows.
  testsupport::pump(30);
  ASSERT_EQ(plcBytes.size(), 96);
  plcBytes.clear();

  RecordingMessageService messages;
  CDlgSet dialog(*f.view);
  dialog.plcDO->setText(QStringLiteral("259"));  // the low 8 bits: coil 3
  dialog.OnBnClickedTestOn();
  ASSERT_TRUE(testsupport::waitUntil([&] { return plcBytes.size() >= 12; }));
  // The expected frame is 12 bytes written in hex, with 03 just before ff00 for coil 3. The space
  // only sets the coil apart for the reader and is removed before comparing.
  EXPECT_EQ(plcBytes.toHex(), QByteArray("010200000006010500 03ff00").replace(' ', ""));
  plcBytes.clear();
  dialog.OnBnClickedTestOff();
  // Switching off sends as much as the new connection did, 8 frames of 12 bytes, and not one frame
  // for the coil in the field.
  ASSERT_TRUE(testsupport::waitUntil([&] { return plcBytes.size() >= 96; }));
  EXPECT_EQ(plcBytes.size(), 96);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(CDlgSet, EnglishLabelsWhenTheLanguageFlagIsZero) {
  SettingsFixture korean;
  CDlgSet k(korean.view());
  EXPECT_EQ(k.pwChange->text(), QStringLiteral("PW변경"));
  EXPECT_EQ(k.batchPoint->text(), QStringLiteral("일괄기준잡기"));
  SettingsFixture english(ViewFixture::baseSettings() + "LANG=1\n");
  // The file and the view count the other way round: LANG=1 in the file gives m_nLang 0, which
  // means English.
  ASSERT_EQ(english.view().m_nLang, 0);
  CDlgSet e(english.view());
  EXPECT_EQ(e.pwChange->text(), QStringLiteral("PW change"));
  EXPECT_EQ(e.batchSet->text(), QStringLiteral("Batch Set"));
  QStringList labels;
  // These labels are not members of the dialog, so they are found by walking its children.
  for (QLabel* l : e.findChildren<QLabel*>()) labels << l->text();
  for (const char* text : {"Auto Del:", "Del Capa:", "Shift val:", "Auto Shift:", "Shift End:",
                           "Always Rec:", "Allow Temp:", "Popup Delay:"}) {
    EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;
  }
}

TEST(CDlgSet, GroupListDoubleClickWithoutASelectedRowDoesNothing) {
  SettingsFixture s;
  CDlgSet dialog(s.view());
  dialog.groupList->clearSelection();
  dialog.OnNMDblclkGroupList();  // would block in a modal dialog otherwise
  EXPECT_TRUE(s.value("SET", "GROUP1").isEmpty());
}

TEST(CDlgSet, ApplyRestartsOrStopsTheGroupAutoShift) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  RecordingMessageService messages;
  {
    CDlgSet dialog(*f.view);
    dialog.shiftAuto->setChecked(true);
    dialog.shiftSpeed->setText(QStringLiteral("7"));
    dialog.OnBnClickedApply();
  }
  EXPECT_TRUE(f.view->m_pDlgInfo->pageShiftRunning());
  // The period is typed in seconds and kept in milliseconds, so 7 becomes 7000.
  EXPECT_EQ(f.view->m_pDlgInfo->pageShiftPeriodMs(), 7000);
  {
    CDlgSet dialog(*f.view);
    dialog.shiftAuto->setChecked(false);
    dialog.OnBnClickedApply();
  }
  EXPECT_FALSE(f.view->m_pDlgInfo->pageShiftRunning());
}

// A label of fields that may hide names nothing once they are hidden.
TEST(CDlgSet, LabelsHideAndShowWithTheirFields) {
  SettingsFixture s(ViewFixture::baseSettings() +
                    "LANG=1\nE_REC=0\nA_REC=0\nDELTA_USE=0\nPLC_USE=0\nSIMENS_USE=0\n"
                    "[DB]\nUSE=0\n[SMS]\nUSE=0\n");
  CDlgSet dialog(s.view());
  // Several labels can carry the same text, so all exact matches are returned.
  const auto labels = [&](const char* text) {
    QList<QLabel*> found;
    for (QLabel* l : dialog.findChildren<QLabel*>())
      if (l->text() == QString::fromUtf8(text)) found << l;
    return found;
  };
  const char* followers[] = {
      "Rec File:",    "IP/Port:", "ID/PW:", "DB Name:", "Allow Temp:", "Popup Delay:", "Module IP:",
      "Module Port:", "To:",      "IP:",    "DO:",      "Delay",       "Interval",     "Count"};
  // One "To:" label for each of the five phone number fields, NUM1 to NUM5.
  EXPECT_EQ(labels("To:").size(), 5);
  for (const char* text : followers) {
    // Without this check, a label whose text had changed would give an empty list and the loop
    // below would pass without testing anything.
    ASSERT_FALSE(labels(text).isEmpty()) << text;
    for (QLabel* l : labels(text)) EXPECT_TRUE(l->isHidden()) << text;
  }
  // The boxes must be enabled first, or click() would have no effect. Each starts unchecked from
  // the settings above, so one click opens its section.
  dialog.EnableByLevel(2);
  for (QCheckBox* use : {dialog.eRec, dialog.aRec, dialog.smsUse, dialog.dbUse, dialog.deltaUse,
                         dialog.plcUse, dialog.siemensUse})
    use->click();
  for (const char* text : followers)
    for (QLabel* l : labels(text)) EXPECT_FALSE(l->isHidden()) << text;
}

// Every section open, in both languages: the whole window, its bottom Apply
// included, fits a 1280 x 800 screen with room for the window's frame.
TEST(CDlgSet, FitsA1280By800ScreenWithEverySectionOpen) {
  const QByteArray open =
      "E_REC=1\nA_REC=1\nSHIFT_AUTO=1\nDELTA_USE=1\nPLC_USE=1\nSIMENS_USE=1\n"
      "[DB]\nUSE=1\n[SMS]\nUSE=1\n";
  for (const QByteArray& language : {QByteArray(), QByteArray("LANG=1\n")}) {
    // The language line must come before the section text, which ends inside SMS; placed after it,
    // LANG would land in the wrong section.
    SettingsFixture s(ViewFixture::baseSettings() + language + open);
    CDlgSet dialog(s.view());
    for (const QSize size : {dialog.sizeHint(), dialog.size()}) {
      // The margins leave 20 pixels of width and 60 of height for the frame, so the window may
      // take at most 1260 x 740. The hint is checked as well as the actual size, since a window
      // can be smaller than its content asks for.
      EXPECT_LE(size.width(), 1280 - 20) << language.constData();
      EXPECT_LE(size.height(), 800 - 60) << language.constData();
    }
    // Widths and row positions are settled only once the window has been laid out for showing.
    dialog.show();
    // Nothing squeezed: an address keeps the width it asks for.
    for (QLineEdit* address : {dialog.smsIP, dialog.dbIP, dialog.plcIP, dialog.siemensIP})
      EXPECT_GE(address->width(), address->sizeHint().width());
    // All twenty groups in sight, none behind a scroll bar.
    QTableWidget& groups = *dialog.groupList;
    // The bottom edge of the last row must lie inside the visible area. Together with the next
    // check on row 0, this rules out a list that merely happens to be scrolled to its end.
    EXPECT_LE(groups.rowViewportPosition(19) + groups.rowHeight(19), groups.viewport()->height());
    EXPECT_GE(groups.rowViewportPosition(0), 0);
    dialog.hide();
  }
}

TEST(CDlgSet, BrowseOpensOnTheCurrentRecordRootAndCancelKeepsIt) {
  SettingsFixture s;
  QTemporaryDir root;
  const QString current = root.path() + QStringLiteral("/");
  s.view().setRecordRoot(current);
  CDlgSet dialog(s.view());
  QString openedOn;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The cast gives null until the file dialog is the one running, so earlier ticks do nothing.
    // Rejecting it plays the part of the user pressing Cancel and lets the blocked call return.
    if (auto* browser = qobject_cast<QFileDialog*>(runningDialog())) {
      openedOn = browser->directory().absolutePath();
      browser->reject();
    }
  });
  poll.start(10);
  dialog.OnBnClickedBrowse();
  // Both sides go through absolutePath(), which drops the trailing slash that the stored record
  // root carries.
  EXPECT_EQ(openedOn, QDir(root.path()).absolutePath());
  EXPECT_EQ(dialog.path->text(), current);
  EXPECT_EQ(s.view().recordRoot(), current);
}

// A "Use" box shows or hides the fields of its own section; nothing in the
// other sections may move, or the next click lands on another control than
// the one that was under the pointer.
TEST(CDlgSet, UseBoxesMoveNothingInTheOtherSections) {
  SettingsFixture s;
  CDlgSet dialog(s.view());
  dialog.EnableByLevel(2);
  // The window must really be shown here, because only visible widgets are compared and their
  // positions come from the layout.
  dialog.show();
  QCoreApplication::processEvents();
  const struct {
    const char* what;
    QCheckBox* box;
  } uses[] = {{"DB", dialog.dbUse},           {"SMS", dialog.smsUse},
              {"ΔT", dialog.deltaUse},        {"PLC", dialog.plcUse},
              {"Siemens", dialog.siemensUse}, {"event rec", dialog.eRec},
              {"always rec", dialog.aRec},    {"auto shift", dialog.shiftAuto}};
  for (const auto& use : uses) {
    SCOPED_TRACE(use.what);
    // Climbs from the box to the nearest group box around it, which is the section whose contents
    // are allowed to move.
    QWidget* section = use.box->parentWidget();
    while (section && !qobject_cast<QGroupBox*>(section)) section = section->parentWidget();
    ASSERT_NE(section, nullptr);
    // Two clicks test both directions, showing and hiding, whichever state the box starts in, and
    // leave it as it was for the next section.
    for (int click = 0; click < 2; ++click) {
      QHash<QWidget*, QPoint> before;
      // Positions are taken relative to the dialog and afresh before each click. The section's own
      // corner is included, since a widget is not its own ancestor: it may change its size but not
      // its place.
      for (QWidget* w : dialog.findChildren<QWidget*>())
        if (w->isVisible() && !section->isAncestorOf(w))
          before.insert(w, w->mapTo(&dialog, QPoint()));
      use.box->click();
      // A click only posts the layout request; without handling events here, the old positions
      // would be read and nothing would ever seem to move.
      QCoreApplication::processEvents();
      QStringList moved;
      for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key()->mapTo(&dialog, QPoint()) != it.value())
          moved << QString::fromLatin1(it.key()->metaObject()->className()) +
                       it.key()->property("title").toString() +
                       it.key()->property("text").toString();
      EXPECT_TRUE(moved.isEmpty()) << "click " << click << ": " << moved.join(", ").toStdString();
    }
  }
  dialog.hide();
}
