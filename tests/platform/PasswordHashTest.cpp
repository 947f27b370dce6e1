#include "platform/PasswordHash.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/IniFile.h"

TEST(PasswordHash, StoredFormIsSaltedAndSurvivesTheSettingsFile) {
  const QString first = password::hash(QStringLiteral("Gate#7"));
  const QString second = password::hash(QStringLiteral("Gate#7"));
  ASSERT_FALSE(first.isEmpty());
  EXPECT_TRUE(password::isHashed(first));
  EXPECT_NE(first, second);  // a fresh salt each time
  EXPECT_FALSE(first.contains(QStringLiteral("Gate#7")));
  // The settings reader sees at most 99 characters of a value.
  EXPECT_LE(first.size(), IniFile::kBufferChars - 1);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("YRALumet.ini"));
  ASSERT_TRUE(writeProfileString(path, u"SET", u"PW", first));
  const QString stored = profileString(path, u"SET", u"PW");
  EXPECT_EQ(stored, first);
  EXPECT_TRUE(password::matches(QStringLiteral("Gate#7"), stored));
  EXPECT_TRUE(password::matches(QStringLiteral("Gate#7"), second));
}

TEST(PasswordHash, MatchingRules) {
  const QString hashed = password::hash(QStringLiteral("비밀abc"));
  struct Case {
    const char* typed;
    QString stored;
    bool match;
  };
  const Case cases[] = {
      {"비밀abc", hashed, true},
      {"비밀ABC", hashed, false},   // letter case counts
      {"비밀abc ", hashed, false},  // no trimming
      {"", hashed, false},
      {"old1234", QStringLiteral("old1234"), true},  // clear text of an older file
      {"OLD1234", QStringLiteral("old1234"), false},
      {"old123", QStringLiteral("old1234"), false},
      // No password stored: nothing logs in, the empty text neither.
      {"", QString(), false},
      {"anything", QString(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(password::matches(QString::fromUtf8(c.typed), c.stored), c.match)
        << c.typed << " / " << c.stored.toStdString();
  }
}

TEST(PasswordHash, ClearTextIsReplacedByItsHashOnSave) {
  const QString saved = password::formForSaving(QStringLiteral("old1234"));
  EXPECT_TRUE(password::isHashed(saved));
  EXPECT_TRUE(password::matches(QStringLiteral("old1234"), saved));
  EXPECT_EQ(password::formForSaving(saved), saved);  // a hash is written as it is
  EXPECT_EQ(password::formForSaving(QString()), QString());
}
