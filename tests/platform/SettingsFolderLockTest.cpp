#include "platform/SettingsFolderLock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include <sys/stat.h>

#include "TestSupport.h"

using State = SettingsFolderLock::State;

// The lock is the folder's, whoever asks: a second lock on the same folder
// (another copy of the program, here another open of this process) finds
// it in use, through any path to it; another folder is free; once the
// holder has gone, the folder is free again.
TEST(SettingsFolderLock, OneHolderPerFolder) {
  QTemporaryDir one, other;
  ASSERT_TRUE(one.isValid() && other.isValid());
  auto first = std::make_unique<SettingsFolderLock>(one.path());
  EXPECT_EQ(first->state(), State::Held);
  EXPECT_EQ(SettingsFolderLock(one.path()).state(), State::InUse);
  EXPECT_EQ(SettingsFolderLock(one.path() + QStringLiteral("/./")).state(), State::InUse);
  EXPECT_EQ(SettingsFolderLock(other.path()).state(), State::Held);
  first.reset();
  EXPECT_EQ(SettingsFolderLock(one.path()).state(), State::Held);
  // Nothing is left in the folder.
  EXPECT_TRUE(QDir(one.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// A folder the program may only read is locked all the same, and a second
// lock there still finds it in use.
TEST(SettingsFolderLock, AReadOnlyFolderIsLockedToo) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QByteArray path = QFile::encodeName(folder.path());
  ASSERT_EQ(::chmod(path.constData(), 0555), 0);
  {
    testsupport::WithoutFileRights asAnOperator;
    SettingsFolderLock first(folder.path());
    EXPECT_EQ(first.state(), State::Held) << first.failure().toStdString();
    EXPECT_EQ(SettingsFolderLock(folder.path()).state(), State::InUse);
  }
  ::chmod(path.constData(), 0755);
}

// A folder that is not there cannot be locked; the program runs unguarded
// and says why.
TEST(SettingsFolderLock, AMissingFolderIsNotLockable) {
  QTemporaryDir parent;
  const SettingsFolderLock lock(parent.filePath(QStringLiteral("gone")));
  EXPECT_EQ(lock.state(), State::NotLockable);
  EXPECT_FALSE(lock.failure().isEmpty());
}
