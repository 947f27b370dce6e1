/*
 * Hashes and checks passwords with libsodium while still accepting stored clear text. The prefix
 * alone, tested by isHashed, decides which way matches and formForSaving go.
 */
#include "platform/PasswordHash.h"

#include <sodium.h>

namespace password {

namespace {

const QString kMarker = QStringLiteral("$argon2id$");

bool sodiumReady() {
  // sodium_init gives 1 when the library was already set up, so only negative values are failures.
  // The static keeps the first outcome, a failure too, for the life of the process.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

QString hash(const QString& typed) {
  if (!sodiumReady()) return QString();
  const QByteArray utf8 = typed.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  // Interactive limits: a login must answer at once on the plant PC.
  if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return QString();
  }
  return QString::fromLatin1(out);
}

bool isHashed(const QString& stored) { return stored.startsWith(kMarker); }

bool matches(const QString& typed, const QString& stored) {
  if (stored.isEmpty()) return false;
  if (!isHashed(stored)) return typed == stored;
  if (!sodiumReady()) return false;
  const QByteArray encoded = stored.toLatin1();
  const QByteArray utf8 = typed.toUtf8();
  return crypto_pwhash_str_verify(encoded.constData(), utf8.constData(),
                                  static_cast<unsigned long long>(utf8.size())) == 0;
}

QString formForSaving(const QString& stored) {
  if (stored.isEmpty() || isHashed(stored)) return stored;
  // An empty result for a stored value that was not empty means that hashing failed; written out,
  // it would read as no password set.
  return hash(stored);
}

}  // namespace password
