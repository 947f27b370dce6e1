/*
 * Checks that a secret is turned into text fit for a settings value and back, using a key kept in
 * a file of its own. protect creates that key file when it is missing, while reveal only reads it
 * and reports through ok whether the value could be opened.
 */
#include "platform/SecretBox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

TEST(SecretBox, ProtectsUnderANewOwnerOnlyKeyAndOpensAgain) {
  QTemporaryDir dir;
  const QString key = dir.filePath(QStringLiteral("YRALumet.key"));
  const QString stored = secret::protect(QStringLiteral("s3cret-Pw"), key);
  ASSERT_TRUE(secret::isProtected(stored));
  EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The whole file is the 32-byte key, without header or line end.
  EXPECT_EQ(st.st_size, 32);
  bool ok = false;
  EXPECT_EQ(secret::reveal(stored, key, &ok), QStringLiteral("s3cret-Pw"));
  EXPECT_TRUE(ok);
  // A fresh nonce each time: the same secret never gives the same text.
  EXPECT_NE(secret::protect(QStringLiteral("s3cret-Pw"), key), stored);
}

TEST(SecretBox, LongestSecretFitsASettingsValueAndLongerIsRefused) {
  QTemporaryDir dir;
  const QString key = dir.filePath(QStringLiteral("k"));
  const QString longest(secret::kMaxSecretBytes, QLatin1Char('x'));
  const QString stored = secret::protect(longest, key);
  // A settings value is read back to at most 99 characters; a longer text would be cut and could
  // not be opened again.
  EXPECT_LE(stored.size(), 99);
  EXPECT_EQ(secret::reveal(stored, key), longest);
  // One byte too many gives an empty result rather than a shortened secret; an empty secret is
  // refused likewise.
  EXPECT_TRUE(secret::protect(longest + QLatin1Char('x'), key).isEmpty());
  EXPECT_TRUE(secret::protect(QString(), key).isEmpty());
}

TEST(SecretBox, ClearTextPassesAndAlteredOrForeignValuesDoNotOpen) {
  QTemporaryDir dir;
  const QString key = dir.filePath(QStringLiteral("k"));
  bool ok = false;
  // Text not in the protected form comes back unchanged with ok true, even though no key file
  // exists yet.
  EXPECT_EQ(secret::reveal(QStringLiteral("old clear"), key, &ok), QStringLiteral("old clear"));
  EXPECT_TRUE(ok);
  QString stored = secret::protect(QStringLiteral("abc"), key);
  // A character in the middle: every bit of it counts (the last one may
  // carry padding bits only).
  QString altered = stored;
  const qsizetype middle = stored.size() / 2;
  // Picks whichever of A and B is not there already, so the character surely changes.
  altered[middle] = stored[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  EXPECT_TRUE(secret::reveal(altered, key, &ok).isEmpty());
  EXPECT_FALSE(ok);
  // Another installation's key.
  QTemporaryDir other;
  EXPECT_TRUE(secret::reveal(stored, other.filePath(QStringLiteral("k")), &ok).isEmpty());
  EXPECT_FALSE(ok);
  EXPECT_FALSE(QFile::exists(other.filePath(QStringLiteral("k"))));  // opening makes no key
}
