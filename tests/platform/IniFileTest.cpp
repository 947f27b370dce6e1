/*
 * Checks reading, editing and saving of settings files by putting known bytes in a ProgramHome,
 * running IniFile on them and comparing the file afterwards byte for byte. setValue, removeKey and
 * removeSection change the loaded document, and save() carries it to disk. writeProfileString and
 * updateIniFile take a path instead and work on the file as it stands at that moment. Besides the
 * results, the tests pin what a save must leave alone: other lines, line ends, mode, links, and
 * the whole file when reading or writing fails.
 */
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "platform/IniUpdate.h"

namespace {

// Gives the raw bytes, without text mode, so that line ends and encoding take part in the
// comparisons. A file that cannot be opened gives an empty array.
QByteArray readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Goes through a real file, so the load path is tested too. The name is fixed: a second call with
// the same home replaces the first text.
IniFile parse(testsupport::ProgramHome& home, const QByteArray& text) {
  home.write("t.ini", text);
  return IniFile(home.file("t.ini"));
}

}  // namespace

TEST(IniFile, ReadsValuesByTheProfileRules) {
  testsupport::ProgramHome home;
  // Longer than a value may be: of these 120 characters the reader hands back the first 99.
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
  // PORT stands in the file with nothing after the equals sign; that counts as not present, so the
  // default 7 comes back and not 0.
  EXPECT_EQ(ini.intValue(u"CAM0", u"PORT", 7), 7);
}

TEST(IniFile, WritingOneKeyChangesOnlyItsLine) {
  testsupport::ProgramHome home;
  const QByteArray before =
      "; top comment\r\n[CAM0]\r\nIP=1.2.3.4\r\nPORT=5000\r\n\r\n[UNKNOWN]\r\nX=1\r\n";
  home.write("t.ini", before);
  IniFile ini(home.file("t.ini"));
  // The section is found whatever its letter case, and the replaced line takes the key as the
  // caller spells it: PORT=5000 becomes port=6000.
  ini.setValue(u"cam0", u"port", "6000");
  // A new key goes after the last key of its section, ahead of the blank line, so that line still
  // separates [CAM0] from [UNKNOWN].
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
  // [CAM1] already follows [SET] here, so LANG has to be inserted in the middle of the file;
  // appended at the end it would belong to CAM1.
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
  // Only LAYOUT is set, yet the GROUP1 line changes its bytes as well: a save writes the whole
  // document as UTF-8, while the CRLF line ends stay.
  ini.setValue(u"SET", u"LAYOUT", "1");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(readAll(home.file("old.ini")),
            QByteArray("[SET]\r\nGROUP1=ZONE 한국\r\nLAYOUT=1\r\n"));
}

TEST(IniFile, FailedWriteKeepsTheOldFile) {
  testsupport::ProgramHome home;
  home.write("t.ini", "[SET]\nA=1\n");
  IniFile ini(home.file("t.ini"));
  // Far more than the 64 bytes allowed below, so the write cannot complete.
  ini.setValue(u"SET", u"A", QString(4096, u'x'));
  bool saved = true;
  {
    // A file-size limit makes the write fail the way a full disk does, even as root.
    testsupport::FileSizeLimit limit(64);
    // Only the result is taken here; the checks run once the limit's scope has ended.
    saved = ini.save();
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(readAll(home.file("t.ini")), "[SET]\nA=1\n");
  EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList({"t.ini"}));  // no leftovers
}

TEST(IniFile, DecodesEachLineOnItsOwnAndWritesUtf8) {
  testsupport::ProgramHome home;
  // A UTF-8 file with lines from an older installation in CP949
  // ("한국" = C7 D1 B1 B9; "창" = C3 A2, which is also the UTF-8 of "â"): the
  // other lines keep their UTF-8 text.
  home.write("mixed.ini",
             "[SET]\nGROUP1=1공장\nGROUP2=\xC7\xD1\xB1\xB9\nGROUP3=\xC3\xA2\n[CAM0]\nPOS=열화상 1\n");
  IniFile ini(home.file("mixed.ini"));
  EXPECT_EQ(ini.readState(), IniFile::ReadState::Read);
  // GROUP3 is the hard row: its two bytes are valid in both encodings, so simply trying UTF-8
  // first on each line would give "â" instead of the expected text.
  const struct {
    const char16_t* section;
    const char16_t* key;
    const char* text;
  } rows[] = {{u"SET", u"GROUP1", "1공장"},
              {u"SET", u"GROUP2", "한국"},
              {u"SET", u"GROUP3", "창"},
              {u"CAM0", u"POS", "열화상 1"}};
  for (const auto& r : rows)
    EXPECT_EQ(ini.value(r.section, r.key), QString::fromUtf8(r.text)) << r.text;
  // No value was set before this save; the decoded lines are still written back, now all in UTF-8.
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(readAll(home.file("mixed.ini")),
            QByteArray("[SET]\nGROUP1=1공장\nGROUP2=한국\nGROUP3=창\n[CAM0]\nPOS=열화상 1\n"));
}

TEST(IniFile, NeverSavesOverAFileItCouldNotRead) {
  testsupport::ProgramHome home;
  // 0x80 and 0xFF start a character in neither UTF-8 nor CP949.
  const QByteArray undecodable = "[SET]\nGROUP1=A\x80\xFF\nDELAY=3\n";
  const QByteArray locked = "[SET]\nDELAY=3\n";
  home.write("bad.ini", undecodable);
  home.write("locked.ini", locked);
  // The owner may write but not read, so a save that ignored the failed read could still replace
  // the content.
  QFile::setPermissions(home.file("locked.ini"), QFile::WriteOwner);

  const struct {
    const char* file;
    QByteArray content;
    IniFile::ReadState state;
  } cases[] = {{"bad.ini", undecodable, IniFile::ReadState::Undecodable},
               {"locked.ini", locked, IniFile::ReadState::Unreadable}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = home.file(c.file);
    {
      // Root reads a file whatever its mode, so the locked case only fails to load with those
      // rights put aside.
      testsupport::WithoutFileRights asOperator;
      IniFile ini;
      EXPECT_FALSE(ini.load(path));
      EXPECT_EQ(ini.readState(), c.state);
      // An edit in memory does not make up for the failed load. Saving now would replace the file
      // with just the part that was read, plus this key.
      ini.setValue(u"SET", u"DELAY", "5");
      EXPECT_FALSE(ini.save());
      EXPECT_FALSE(writeProfileString(path, u"SET", u"DELAY", "5"));
      // The one-call forms load the file themselves and must refuse in the same way, even though
      // their caller never sees the read state.
      EXPECT_FALSE(updateIniFile(path, [](IniFile& doc) { doc.setValue(u"SET", u"E_REC", "1"); }));
    }
    EXPECT_EQ(readAll(path), c.content);
  }
  // Readers still see what could be decoded.
  EXPECT_EQ(IniFile(home.file("bad.ini")).value(u"SET", u"DELAY"), "3");
}

TEST(IniFile, SaveKeepsModeAndSymbolicLinks) {
  testsupport::ProgramHome home;
  QDir(home.path()).mkdir("real");
  home.write("real/YRALumet.ini", "[SET]\nPW=x\n");
  const QString target = home.file("real/YRALumet.ini");
  ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
  // A relative link, as an installer makes one.
  ASSERT_TRUE(QFile::link("real/YRALumet.ini", home.file("YRALumet.ini")));
  const QString link = home.file("YRALumet.ini");

  // Written through the link. Renaming a new file onto the link's own path would leave a regular
  // file there and the target unchanged, so the save has to resolve the link first.
  ASSERT_TRUE(writeProfileString(link, u"SET", u"DELAY", "2"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(readAll(target), "[SET]\nPW=x\nDELAY=2\n");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  // The file holds PW, so a replacement made with default rights could open it to other users;
  // 0600 is read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Any helper file of the save would show up here, beside the target.
  EXPECT_EQ(QDir(home.file("real")).entryList(QDir::Files), QStringList({"YRALumet.ini"}));
}

TEST(IniFile, UpdateChangesOnlyItsKeysOnTheCurrentFile) {
  testsupport::ProgramHome home;
  const QString path = home.file("t.ini");
  home.write("t.ini", "[SET]\nEVENTCNT=5\nDELAY=1\n");
  IniFile early(path);  // a copy taken before another writer's change
  home.write("t.ini", "[SET]\nEVENTCNT=7\nDELAY=1\n");
  // The callback gets the file as it is now, with EVENTCNT=7. Saving the early copy instead would
  // have put the 5 back and lost the other writer's change.
  ASSERT_TRUE(updateIniFile(path, [](IniFile& ini) { ini.setValue(u"SET", u"DELAY", "4"); }));
  EXPECT_EQ(readAll(path), "[SET]\nEVENTCNT=7\nDELAY=4\n");
  // A loaded IniFile is a copy of its moment and does not follow later changes on disk.
  EXPECT_EQ(early.value(u"SET", u"EVENTCNT"), "5");
}

TEST(IniFile, WriteIntoAReadOnlyFolderFails) {
  testsupport::ProgramHome home;
  QDir(home.path()).mkdir("ro");
  home.write("ro/t.ini", "[SET]\nA=1\n");
  const QString folder = home.file("ro");
  // The folder can be listed and entered but takes no new entries. The mode of t.ini itself is not
  // touched, so the refusal comes from the folder.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
  bool saved = true;
  {
    testsupport::WithoutFileRights asOperator;
    saved = writeProfileString(home.file("ro/t.ini"), u"SET", u"A", "2");
  }
  // Write rights return before the checks, as the file cannot be deleted from the folder without
  // them.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_FALSE(saved);
  EXPECT_EQ(readAll(home.file("ro/t.ini")), "[SET]\nA=1\n");
}

TEST(IniFile, RemovesKeysAndSections) {
  testsupport::ProgramHome home;
  IniFile ini = parse(home, "[EVENT0]\nCAM=1\nNAME=a\n[EVENT1]\nCAM=2\n[EVENT2]\nCAM=3\n");
  // Removing a section takes its header and its keys, and the name matches in any letter case.
  // EVENT2 keeps its number: the sections after it are not renumbered.
  ini.removeSection(u"event1");
  ini.removeKey(u"EVENT0", u"NAME");
  EXPECT_EQ(ini.text(), "[EVENT0]\nCAM=1\n[EVENT2]\nCAM=3\n");
  EXPECT_EQ(ini.sections(), QStringList({"EVENT0", "EVENT2"}));
}
