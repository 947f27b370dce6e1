/*
 * Runs the password program as a separate process, feeds it a password on standard input and looks
 * at the settings file afterwards. No path is passed to it, so each test creates its ProgramHome
 * before the first run.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <sys/stat.h>

#include "TestSupport.h"
#include "platform/IniFile.h"
#include "platform/PasswordHash.h"

namespace {

// Returns the exit code, or -1 when the program did not start or did not finish within 30 seconds.
int runTool(const QStringList& args, const QByteArray& input) {
  QProcess tool;
  tool.start(QStringLiteral(YRALUMET_PASSWD_PROGRAM), args);
  if (!tool.waitForStarted()) return -1;
  tool.write(input);
  // Ends the input, so a program reading on past the line meets the end of file instead of
  // waiting.
  tool.closeWriteChannel();
  if (!tool.waitForFinished(30000)) return -1;
  return tool.exitCode();
}

}  // namespace

TEST(PasswordTool, StoresTheHashOfEachLevelAndKeepsOtherKeysAndTheMode) {
  testsupport::ProgramHome home;
  home.write(QStringLiteral("YRALumet.ini"), "[SET]\nPW=old\nAUTOLINK=1\n");
  // A file holding the password hashes that only its owner may read stays so.
  QFile::setPermissions(home.file(QStringLiteral("YRALumet.ini")),
                        QFile::ReadOwner | QFile::WriteOwner);
  // Without arguments the password goes to PW; level 2 goes to PW2 and must leave PW as it is.
  ASSERT_EQ(runTool({}, "first one\n"), 0);
  ASSERT_EQ(runTool({QStringLiteral("--level"), QStringLiteral("2")}, "second\n"), 0);

  const QString ini = home.file(QStringLiteral("YRALumet.ini"));
  const QString pw1 = profileString(ini, u"SET", u"PW");
  const QString pw2 = profileString(ini, u"SET", u"PW2");
  EXPECT_TRUE(password::isHashed(pw1));
  EXPECT_TRUE(password::matches(QStringLiteral("first one"), pw1));
  EXPECT_FALSE(password::matches(QStringLiteral("second"), pw1));
  EXPECT_TRUE(password::matches(QStringLiteral("second"), pw2));
  EXPECT_EQ(profileString(ini, u"SET", u"AUTOLINK"), QStringLiteral("1"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(PasswordTool, RefusesAnEmptyPasswordAndUnknownArguments) {
  testsupport::ProgramHome home;
  EXPECT_NE(runTool({}, "\n"), 0);
  EXPECT_NE(runTool({QStringLiteral("--level"), QStringLiteral("3")}, "x\n"), 0);
  // Neither refused run may have stored anything.
  EXPECT_TRUE(profileString(home.file(QStringLiteral("YRALumet.ini")), u"SET", u"PW").isEmpty());
}
