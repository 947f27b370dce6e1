/*
 * Checks the recordtree functions on real folders: a test lays out a small recording tree in a
 * temporary folder, runs creation, erasing or the removal of empty folders on it, then looks up by
 * path what is left. The tree goes from the root to a day, a camera and a recording kind, as in
 * data/20231211/CAM2/EVENT. The set of days handed to the two removing functions names those to
 * spare, so "today" is whatever date a test passes and the clock plays no part.
 */
#include "app/RecordTree.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Makes the parent folders first, because opening a file for writing does not create them. A
// failed ASSERT_TRUE here returns from this helper only; the calling test goes on with the failure
// recorded.
void writeFile(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("frame");
}

// The second check is for links: QFileInfo::exists follows a link and is false when its target is
// gone, although the link is still in the folder.
bool exists(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// GoogleTest builds a new fixture object for each test, so every test starts with an empty
// temporary folder of its own, deleted with the fixture.
class RecordTreeTest : public ::testing::Test {
 protected:
  QString at(const QString& rel) const { return tmp.filePath(rel); }
  // Only composes the path, with the trailing separator; the data folder appears once a test or
  // the code under test makes it.
  QString root() const { return at(QStringLiteral("data/")); }
  void mkdir(const QString& rel) const { QDir().mkpath(at(rel)); }

  QTemporaryDir tmp;
};

TEST(RecordTreeNames, RootIsAPrefixEndingWithASeparator) {
  EXPECT_EQ(recordtree::normalisedRoot("/srv/rec"), "/srv/rec/");
  EXPECT_EQ(recordtree::normalisedRoot("/srv/rec/"), "/srv/rec/");
  EXPECT_EQ(recordtree::normalisedRoot(""), "");  // never becomes "/"
}

TEST(RecordTreeNames, OnlyTheTreeShapesQualify) {
  // The cases sit at the edges: seven digits or a letter among eight characters is no day, and
  // cameras run from 1 to 200 in capitals without a leading zero, so CAM0, CAM201 and CAM01 all
  // fail.
  struct Case {
    const char* name;
    bool day;
    bool camera;
  } cases[] = {{"20231213", true, false}, {"2023121", false, false}, {"2023121x", false, false},
               {"CAM1", false, true},     {"CAM200", false, true},   {"CAM201", false, false},
               {"CAM0", false, false},    {"CAM01", false, false},   {"cam1", false, false},
               {"CAM", false, false},     {"CAM1x", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(recordtree::isDayFolderName(c.name), c.day) << c.name;
    EXPECT_EQ(recordtree::isCameraFolderName(c.name), c.camera) << c.name;
  }
}

TEST_F(RecordTreeTest, CreatesTheDayTreeForEveryCameraUnderANewRoot) {
  const QString nested = at("a/b/data");  // no trailing separator, parents missing
  // Puts one camera's folder with a recording there beforehand, so creation has to fill in around
  // it and leave its content.
  writeFile(at("a/b/data/20231213/CAM7/EVENT/kept.bin"));
  recordtree::CreateRecordFolders(nested, "20231213");

  const QDir day(at("a/b/data/20231213"));
  // The count rules out extra folders and the loop below checks the names; a missing camera lists
  // as empty and fails there too.
  EXPECT_EQ(day.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 200);
  for (int k = 1; k <= 200; ++k) {
    const QDir cam(day.filePath(QStringLiteral("CAM%1").arg(k)));
    EXPECT_EQ(cam.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"ALWAYS", "EVENT", "USER"}))
        << k;
  }
  EXPECT_TRUE(exists(at("a/b/data/20231213/CAM7/EVENT/kept.bin")));
}

TEST_F(RecordTreeTest, CreationWithABadDateOrEmptyRootMakesNoDayFolder) {
  // Joined to the root unchecked, this date would lead to a folder outside it.
  recordtree::CreateRecordFolders(root(), "../x");
  EXPECT_TRUE(QDir(root()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
  // An empty root could end up as the file system's root or as the working folder, so both places
  // are checked.
  recordtree::CreateRecordFolders(QString(), "20231213");
  EXPECT_FALSE(exists("/20231213"));
  EXPECT_FALSE(exists("20231213"));
}

TEST_F(RecordTreeTest, RemovesEmptyFoldersSparingTodayTheRootAndEveryFile) {
  recordtree::CreateRecordFolders(root(), "20231212", 3);
  recordtree::CreateRecordFolders(root(), "20231213", 3);
  recordtree::CreateRecordFolders(root(), "20231211", 3);
  // This one file has to hold its whole chain of folders, 20231211/CAM2/EVENT, while the empty
  // ALWAYS beside it and the empty CAM1 go.
  writeFile(at("data/20231211/CAM2/EVENT/120000.bin"));
  writeFile(at("data/cam1.jpg"));
  mkdir("data/notes");  // not part of the tree

  // The tree of 20231213 is just as empty as that of 20231212; only its place in this set keeps
  // it.
  recordtree::removeEmptyFolders(root(), {"20231213"});

  EXPECT_FALSE(exists(at("data/20231212")));
  EXPECT_TRUE(exists(at("data/20231213/CAM1/ALWAYS")));
  EXPECT_TRUE(exists(at("data/20231211/CAM2/EVENT/120000.bin")));
  EXPECT_FALSE(exists(at("data/20231211/CAM1")));
  EXPECT_FALSE(exists(at("data/20231211/CAM2/ALWAYS")));
  EXPECT_TRUE(exists(at("data/cam1.jpg")));
  EXPECT_TRUE(exists(at("data/notes")));

  // With nothing else left, yesterday's tree goes but the root itself stays.
  QFile::remove(at("data/cam1.jpg"));
  QFile::remove(at("data/20231211/CAM2/EVENT/120000.bin"));
  // Removed by hand, since the walk leaves a folder whose name is not a day even when it is empty.
  QDir(at("data/notes")).removeRecursively();
  // The spared day moves on to 20231214, which has no folder, so 20231213 is now an ordinary empty
  // day.
  recordtree::removeEmptyFolders(root(), {"20231214"});
  EXPECT_TRUE(QDir(root()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
  EXPECT_TRUE(QFileInfo(root()).isDir());  // an empty root stays
}

TEST_F(RecordTreeTest, AlwaysUserEraseKeepsEventFoldersFilesOutsideAndOtherCases) {
  writeFile(at("data/20231211/CAM1/ALWAYS/100000.bin"));
  writeFile(at("data/20231211/CAM1/ALWAYS/nested/deep.bin"));
  writeFile(at("data/20231211/CAM1/USER/100000.jpg"));
  writeFile(at("data/20231211/CAM1/EVENT/110000.bin"));
  writeFile(at("data/20231211/CAM1/EVENT/110000.jpg"));
  // With USER erased, CAM2 has only this empty folder left and goes as a whole, which is why the
  // day lists just CAM1 and CAM3 afterwards.
  mkdir("data/20231211/CAM2/EVENT");
  writeFile(at("data/20231211/CAM2/USER/x.jpg"));
  // Kind names match by case: this folder is not ALWAYS, so its file stays and holds CAM3 in
  // place.
  writeFile(at("data/20231211/CAM3/always/lower.bin"));
  writeFile(at("data/20231212/CAM1/ALWAYS/a.bin"));  // only empty EVENT folders left after
  mkdir("data/20231212/CAM1/EVENT");
  writeFile(at("data/20231213/CAM1/ALWAYS/today.bin"));
  writeFile(at("data/cam1.jpg"));

  recordtree::eraseRecordings(root(), {"ALWAYS", "USER"}, {"20231213"});

  EXPECT_EQ(QDir(at("data/20231211")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            (QStringList{"CAM1", "CAM3"}));
  EXPECT_EQ(QDir(at("data/20231211/CAM1")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"EVENT"});
  EXPECT_EQ(QDir(at("data/20231211/CAM1/EVENT")).entryList(QDir::Files, QDir::Name),
            (QStringList{"110000.bin", "110000.jpg"}));
  EXPECT_TRUE(exists(at("data/20231211/CAM3/always/lower.bin")));
  EXPECT_FALSE(exists(at("data/20231212")));
  EXPECT_TRUE(exists(at("data/20231213/CAM1/ALWAYS/today.bin")));
  EXPECT_TRUE(exists(at("data/cam1.jpg")));
}

TEST_F(RecordTreeTest, EventEraseLeavesContinuousAndUserRecordings) {
  writeFile(at("data/20231211/CAM1/EVENT/110000.bin"));
  writeFile(at("data/20231211/CAM1/ALWAYS/100000.bin"));
  writeFile(at("data/20231211/CAM1/USER/100000.jpg"));

  recordtree::eraseRecordings(root(), {"EVENT"}, {"20231213"});

  // The kind folder goes along with its files, not just its content.
  EXPECT_FALSE(exists(at("data/20231211/CAM1/EVENT")));
  EXPECT_TRUE(exists(at("data/20231211/CAM1/ALWAYS/100000.bin")));
  EXPECT_TRUE(exists(at("data/20231211/CAM1/USER/100000.jpg")));
}

TEST_F(RecordTreeTest, SymbolicLinksAreNeverFollowed) {
  // The folder outside has the layout of a day, so a walk that followed the day link would find
  // CAM1/ALWAYS and erase this file.
  writeFile(at("elsewhere/CAM1/ALWAYS/precious.bin"));
  writeFile(at("elsewhere/ALWAYS/precious.bin"));
  writeFile(at("elsewhere/single.bin"));
  mkdir("data/20231211/CAM1");
  mkdir("data/20231211/CAM2/ALWAYS");
  // A day folder, a kind folder and a file inside a kind folder, each a link out.
  ASSERT_TRUE(QFile::link(at("elsewhere"), at("data/20231210")));
  ASSERT_TRUE(QFile::link(at("elsewhere/ALWAYS"), at("data/20231211/CAM1/ALWAYS")));
  ASSERT_TRUE(QFile::link(at("elsewhere/single.bin"), at("data/20231211/CAM2/ALWAYS/link.bin")));

  recordtree::eraseRecordings(root(), {"ALWAYS", "USER"}, {"20231213"});
  recordtree::removeEmptyFolders(root(), {"20231213"});

  EXPECT_TRUE(exists(at("elsewhere/CAM1/ALWAYS/precious.bin")));
  EXPECT_TRUE(exists(at("elsewhere/ALWAYS/precious.bin")));
  EXPECT_TRUE(exists(at("elsewhere/single.bin")));
  EXPECT_TRUE(QFileInfo(at("data/20231210")).isSymLink());
  EXPECT_FALSE(exists(at("data/20231211/CAM2")));  // the link inside was removed, not its target
}

}  // namespace

// The program stopping in the middle of a walk: what was walked is done, the
// rest stays as it was, and nothing is entered after the walk was told to stop.
TEST_F(RecordTreeTest, AnAbandonedWalkLeavesTheRestAsItWas) {
  // Four days with five cameras give 20 empty kind folders, five of them under the spared
  // 20231213.
  for (int d = 10; d < 14; ++d)
    for (int k = 1; k <= 5; ++k) mkdir(QStringLiteral("data/202312%1/CAM%2/ALWAYS").arg(d).arg(k));
  auto emptyKindFolders = [&] {
    int n = 0;
    for (int d = 10; d < 14; ++d)
      for (int k = 1; k <= 5; ++k)
        n += exists(at(QStringLiteral("data/202312%1/CAM%2/ALWAYS").arg(d).arg(k))) ? 1 : 0;
    return n;
  };

  int asked = 0;
  // The first answer is already no, so all 20 folders must still be there.
  recordtree::removeEmptyFolders(root(), {"20231213"}, [&] { return ++asked <= 0; });
  EXPECT_EQ(emptyKindFolders(), 20);
  EXPECT_EQ(asked, 1);  // nothing more is asked once the answer was no

  asked = 0;
  // Says yes four times and no at the fifth question. The count is reset first because the lambda
  // shares it by reference.
  recordtree::removeEmptyFolders(root(), {"20231213"}, [&] { return ++asked <= 4; });
  // Only a range is checked, as the exact number depends on where in the tree the walk asks.
  const int left = emptyKindFolders();
  EXPECT_LT(left, 20);
  EXPECT_GT(left, 5);  // today's five, and the cameras the walk did not reach
  EXPECT_EQ(asked, 5);

  // Without a callback the walk runs to its end, and it copes with the half-cleared tree the
  // abandoned one left.
  recordtree::removeEmptyFolders(root(), {"20231213"});
  EXPECT_EQ(emptyKindFolders(), 5);  // today's
}
