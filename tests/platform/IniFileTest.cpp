#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "TestSupport.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

IniFile parse(testsupport::ProgramHome& home, const QByteArray& text) {
  home.write("t.ini", text);
  return IniFile(home.file("t.ini"));
}

}  // namespace

TEST(IniFile, ReadsValuesByTheProfileRules) {
  testsupport::ProgramHome home;
  const QByteArray longValue(120, 'x');
  IniFile ini = parse(home,
                      "; comment\n"
                      "[CAM0]\n"
                      "IP = 192.168.0.10 \n"
                      "PORT=\n"
                      "Type=160\n"
                      "MASK_0=1,10,10,20,20\n"
                      "LONG=" + longValue + "\n"
                      "[set]\n"
                      "layout=4\n");
  struct Case {
    const char* section;
    const char* key;
    QString value;
    bool present;
  } cases[] = {
      {"CAM0", "IP", "192.168.0.10", true},          // blanks around trimmed
      {"cam0", "ip", "192.168.0.10", true},          // names ignore case
      {"CAM0", "PORT", "", false},                   // empty value: not present
      {"CAM0", "MISSING", "", false},                // absent key
      {"CAM9", "IP", "", false},                     // absent section
      {"CAM0", "TYPE", "160", true},
      {"CAM0", "MASK_0", "1,10,10,20,20", true},     // commas kept
      {"CAM0", "LONG", QString(99, u'x'), true},     // 100-character buffer
      {"SET", "LAYOUT", "4", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ini.value(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.value);
    EXPECT_EQ(ini.has(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.present);
  }
  EXPECT_EQ(ini.intValue(u"SET", u"LAYOUT"), 4);
  EXPECT_EQ(ini.intValue(u"CAM0", u"PORT", 7), 7);
}

TEST(IniFile, WritingOneKeyChangesOnlyItsLine) {
  testsupport::ProgramHome home;
  const QByteArray before =
      "; top comment\r\n[CAM0]\r\nIP=1.2.3.4\r\nPORT=5000\r\n\r\n[UNKNOWN]\r\nX=1\r\n";
  home.write("t.ini", before);
  IniFile ini(home.file("t.ini"));
  ini.setValue(u"cam0", u"port", "6000");
  ini.setValue(u"CAM0", u"TYPE", "384");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(readAll(home.file("t.ini")),
            "; top comment\r\n[CAM0]\r\nIP=1.2.3.4\r\nport=6000\r\nTYPE=384\r\n\r\n"
            "[UNKNOWN]\r\nX=1\r\n");
}

TEST(IniFile, FirstWriteCreatesFileAndSection) {
  testsupport::ProgramHome home;
  const QString path = home.file("new.ini");
  ASSERT_TRUE(writeProfileString(path, u"SET", u"LAYOUT", "3"));
  ASSERT_TRUE(writeProfileString(path, u"CAM1", u"IP", "10.0.0.1"));
  ASSERT_TRUE(writeProfileString(path, u"SET", u"LANG", "1"));
  EXPECT_EQ(readAll(path), "[SET]\nLAYOUT=3\nLANG=1\n[CAM1]\nIP=10.0.0.1\n");
  EXPECT_EQ(profileString(path, u"cam1", u"ip"), "10.0.0.1");
}

TEST(IniFile, ReadsKoreanCodePageAndWritesUtf8) {
  testsupport::ProgramHome home;
  // "ZONE 한국" in CP949: 한 = C7 D1, 국 = B1 B9.
  home.write("old.ini", "[SET]\r\nGROUP1=ZONE \xC7\xD1\xB1\xB9\r\n");
  IniFile ini(home.file("old.ini"));
  EXPECT_EQ(ini.value(u"SET", u"GROUP1"), QString::fromUtf8("ZONE 한국"));
  ini.setValue(u"SET", u"LAYOUT", "1");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(readAll(home.file("old.ini")),
            QByteArray("[SET]\r\nGROUP1=ZONE 한국\r\nLAYOUT=1\r\n"));
}

TEST(IniFile, FailedWriteKeepsTheOldFile) {
  testsupport::ProgramHome home;
  home.write("t.ini", "[SET]\nA=1\n");
  IniFile ini(home.file("t.ini"));
  ini.setValue(u"SET", u"A", QString(4096, u'x'));
  // A file-size limit makes the write fail the way a full disk does, even as root.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 64;
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const bool saved = ini.save();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(readAll(home.file("t.ini")), "[SET]\nA=1\n");
  EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList({"t.ini"}));  // no leftovers
}

TEST(IniFile, RemovesKeysAndSections) {
  testsupport::ProgramHome home;
  IniFile ini = parse(home, "[EVENT0]\nCAM=1\nNAME=a\n[EVENT1]\nCAM=2\n[EVENT2]\nCAM=3\n");
  ini.removeSection(u"event1");
  ini.removeKey(u"EVENT0", u"NAME");
  EXPECT_EQ(ini.text(), "[EVENT0]\nCAM=1\n[EVENT2]\nCAM=3\n");
  EXPECT_EQ(ini.sections(), QStringList({"EVENT0", "EVENT2"}));
}
