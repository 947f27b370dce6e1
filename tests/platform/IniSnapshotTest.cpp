#include "platform/IniSnapshot.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

void writeInPlace(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file rewritten in place with the same length, within the same tick of
// the file clock, keeps inode, size and very likely its time stamps: the
// snapshot must still give the new content.
TEST(IniSnapshot, FreshRewriteOfTheSameLengthIsSeen) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Roi.ini"));
  writeInPlace(path, "[CAM0]\nENABLE_0=1\n");
  EXPECT_EQ(iniSnapshot(path)->value(u"CAM0", u"ENABLE_0"), QStringLiteral("1"));
  writeInPlace(path, "[CAM0]\nENABLE_0=0\n");
  EXPECT_EQ(iniSnapshot(path)->value(u"CAM0", u"ENABLE_0"), QStringLiteral("0"));
}

TEST(IniSnapshot, MissingFileReadsEmptyAndAppearsOnceWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("None.ini"));
  EXPECT_TRUE(iniSnapshot(path)->sections().isEmpty());
  writeInPlace(path, "[SET]\nDELAY=3\n");
  EXPECT_EQ(iniSnapshot(path)->value(u"SET", u"DELAY"), QStringLiteral("3"));
}

}  // namespace
