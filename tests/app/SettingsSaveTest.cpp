// Every window that writes the main settings file on a file it cannot save:
// the file stays as it was, the operator is told, the window stays open and
// nothing is put in effect; and a file from an older installation keeps
// every text through start-up and Apply.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <functional>

#include "ViewFixture.h"
#include "app/CDlgGroupName.h"
#include "app/CDlgIPSet.h"
#include "app/CDlgPW.h"
#include "app/CDlgSet.h"
#include "camera/CDlgLive.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/SettingsNotSaved.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

unsigned modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A view on a settings file with its settings loaded and one camera unit.
struct Loaded {
  explicit Loaded(const QByteArray& ini) : f(ini) {
    f.view->initPaths(f.home.path());
    f.view->m_pLive[0] = new CDlgLive(0);  // the view deletes its units
    f.view->LoadSettings();
  }
  CYRALumetView& view() { return *f.view; }
  QString iniPath() const { return f.home.file(QStringLiteral("YRALumet.ini")); }
  ViewFixture f;
};

// One writer: runs it with a new value and tells whether its window stayed
// open (true for the buttons, which have none) with nothing put in effect.
struct Writer {
  const char* name;
  std::function<bool(CYRALumetView&)> runAndKeepOld;
};

const Writer kWriters[] = {
    {"Apply",
     [](CYRALumetView& v) {
       CDlgSet d(v);
       d.delay->setText(QStringLiteral("7"));
       d.setResult(-1);
       d.OnBnClickedApply();
       return d.result() == -1 && v.m_nDelay == 0;
     }},
    {"display mode",
     [](CYRALumetView& v) {
       v.m_pLive[0]->m_nOptionA = 0;
       CDlgSet(v).SetDisplayMode(true, 2);
       return v.m_pLive[0]->m_nOptionA == 0;
     }},
    {"batch set",
     [](CYRALumetView& v) {
       const float before = v.m_pLive[0]->m_fDeltaAllow;
       CDlgSet d(v);
       d.deltaAllow->setText(QStringLiteral("3.5"));
       d.OnBnClickedBatchSet();
       return v.m_pLive[0]->m_fDeltaAllow == before && v.m_fDeltaTotalAllow != 3.5f;
     }},
    {"group name",
     [](CYRALumetView& v) {
       CDlgGroupName d(v, 2);
       d.nameEdit()->setText(QStringLiteral("2공장 A"));
       d.setResult(-1);
       d.OnBnClickedOk();
       return d.result() == -1 && v.m_strGroupName[2] == QStringLiteral("라인2");
     }},
    {"password",
     [](CYRALumetView& v) {
       const QString before = v.m_strPW;
       CDlgPW d(v);
       d.passwordEdit()->setText(QStringLiteral("n3w"));
       d.setResult(-1);
       d.OnBnClickedOk();
       return d.result() == -1 && v.m_strPW == before;
     }},
    {"camera address",
     [](CYRALumetView& v) {
       CDlgIPSet d(v, 0);
       d.addressEdit()->setText(QStringLiteral("10.0.0.9"));
       d.setResult(-1);
       d.OnBnClickedOk();
       return d.result() == -1 && v.m_pLive[0]->m_strIP == QStringLiteral("10.0.0.5");
     }},
};

// Ways a save fails; each is set up on the fixture and lasts while the
// returned object lives.
struct Failure {
  const char* name;
  bool english;
  std::function<std::shared_ptr<void>(Loaded&)> arrange;
};

const Failure kFailures[] = {
    {"unreadable file", false,
     [](Loaded& l) -> std::shared_ptr<void> {
       QFile::setPermissions(l.iniPath(), QFile::WriteOwner);
       return std::make_shared<testsupport::WithoutFileRights>();
     }},
    {"size limit", true,
     [](Loaded& l) -> std::shared_ptr<void> {
       return std::make_shared<testsupport::FileSizeLimit>(QFileInfo(l.iniPath()).size());
     }},
    {"read-only folder", false,
     [](Loaded& l) -> std::shared_ptr<void> {
       QFile::setPermissions(l.f.home.path(), QFile::ReadOwner | QFile::ExeOwner);
       return std::make_shared<testsupport::WithoutFileRights>();
     }},
};

}  // namespace

TEST(SettingsSave, AWriterThatCannotSaveChangesNothingAndSaysSo) {
  for (const Failure& failure : kFailures) {
    for (const Writer& writer : kWriters) {
      SCOPED_TRACE(std::string(failure.name) + " / " + writer.name);
      Loaded l(ViewFixture::baseSettings() + (failure.english ? "LANG=1\n" : "") +
               "GROUP2=라인2\nPW=old-clear\n[CAM0]\nIP=10.0.0.5\nPORT=32005\n");
      const QByteArray before = readAll(l.iniPath());
      RecordingMessageService messages;
      bool keptOld = false;
      {
        const std::shared_ptr<void> failing = failure.arrange(l);
        keptOld = writer.runAndKeepOld(l.view());
      }
      QFile::setPermissions(l.f.home.path(),
                            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      QFile::setPermissions(l.iniPath(), QFile::ReadOwner | QFile::WriteOwner);
      EXPECT_EQ(readAll(l.iniPath()), before);
      EXPECT_TRUE(keptOld);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, settingsNotSavedText(failure.english ? 0 : 1));
      EXPECT_EQ(QDir(l.f.home.path()).entryList(QDir::Files), QStringList{"YRALumet.ini"});
    }
  }
}

TEST(SettingsSave, AnEventCountWrittenWhileApplyAsksSurvives) {
  Loaded l(ViewFixture::baseSettings() + "EVENTCNT=5\n");
  // While Apply's message box is open the event ring logs two events.
  struct EventsMeanwhile : RecordingMessageService {
    QString path;
    MsgAnswer show(const QString& text, const QString& caption, MsgButtons buttons,
                   MsgIcon icon) override {
      writeProfileString(path, u"SET", u"EVENTCNT", QStringLiteral("7"));
      return RecordingMessageService::show(text, caption, buttons, icon);
    }
  } messages;
  messages.path = l.iniPath();
  CDlgSet d(l.view());
  d.delay->setText(QStringLiteral("11"));
  d.OnBnClickedApply();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("이벤트 딜레이 설정은 0~10초입니다"));
  EXPECT_EQ(profileString(l.iniPath(), u"SET", u"EVENTCNT"), QStringLiteral("7"));
  EXPECT_EQ(profileString(l.iniPath(), u"SET", u"DELAY"), QStringLiteral("0"));
}

// A file as an older installation leaves it: mostly UTF-8 with one line in the
// Korean code page, readable by its owner only, reached through a symbolic
// link, with a record root written on Windows.
TEST(SettingsSave, AnOlderInstallationsFileKeepsEveryTextThroughStartUpAndApply) {
  const QByteArray utf8Lines[] = {"GROUP1=1공장", "GROUP3=열처리 라인", "POS=북문 카메라"};
  ViewFixture f(ViewFixture::baseSettings() + "PATH=D:\\YRA\\Record\\\n" + utf8Lines[0] + "\n" +
                "GROUP2=\xB0\xA1\xBF\xAD\xB7\xCE\n" + utf8Lines[1] + "\n[CAM0]\n" + utf8Lines[2] +
                "\n");
  const QString link = f.home.file(QStringLiteral("YRALumet.ini"));
  const QString target = f.home.file(QStringLiteral("real/YRALumet.ini"));
  ASSERT_TRUE(QDir(f.home.path()).mkdir(QStringLiteral("real")));
  ASSERT_TRUE(QFile::rename(link, target));
  ASSERT_TRUE(QFile::link(target, link));
  ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
  RecordingMessageService messages;
  ASSERT_TRUE(f.start());

  CYRALumetView& v = *f.view;
  EXPECT_EQ(v.m_strGroupName[1], QStringLiteral("1공장"));
  EXPECT_EQ(v.m_strGroupName[2], QStringLiteral("가열로"));
  EXPECT_EQ(v.m_strGroupName[3], QStringLiteral("열처리 라인"));
  EXPECT_EQ(v.m_pLive[0]->m_strPos, QStringLiteral("북문 카메라"));
  // The Windows root is not used; the operator hears of it once.
  EXPECT_EQ(v.recordRoot(), f.home.path() + u'/');
  v.LoadSettings();
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(messages.notices.size(), 1u);
  EXPECT_TRUE(messages.notices[0].text.contains(QStringLiteral("D:\\YRA\\Record\\")));
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("D:\\YRA\\Record\\")));
  EXPECT_FALSE(QFileInfo::exists(f.home.file(QStringLiteral("D:\\YRA\\Record\\"))));

  CDlgSet d(v);
  d.OnBnClickedApply();
  const QByteArray after = readAll(target);
  for (const QByteArray& line : utf8Lines)
    EXPECT_TRUE(after.contains(line + "\n")) << line.constData();
  EXPECT_TRUE(after.contains("GROUP2=가열로\n"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(IniFile(link).value(u"SET", u"PATH"), f.home.path() + u'/');
}
