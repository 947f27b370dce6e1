/*
 * Encrypts short texts with libsodium's secretbox under a key kept in a file, and stores them as a
 * marker followed by the base64 of nonce, MAC and ciphertext. Both directions get the key from
 * obtainKey, which also initialises libsodium; protect lets it create a missing key file, reveal
 * does not. Text without the marker comes back from reveal unchanged.
 */
#include "platform/SecretBox.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <array>
#include <optional>

namespace secret {

namespace {

const QString kMarker = QStringLiteral("$sbox1$");
using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool readKey(const QString& keyFile, Key& key) {
  QFile file(keyFile);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // One byte more than a key is asked for, so that a file that is too long is refused rather than
  // cut to its first 32 bytes.
  const QByteArray bytes = file.read(qint64(key.size()) + 1);
  if (bytes.size() != int(key.size())) return false;
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return true;
}

// The existing key, or a new one written to a file only the owner can read.
// A key file of the wrong size is left alone: replacing it would lose every
// secret protected under it.
std::optional<Key> obtainKey(const QString& keyFile, bool create) {
  if (sodium_init() < 0) return std::nullopt;
  Key key{};
  if (readKey(keyFile, key)) return key;
  if (!create) return std::nullopt;
  const QByteArray path = QFile::encodeName(keyFile);
  // O_EXCL lets only one of two simultaneous creators succeed and keeps an existing file from
  // being overwritten. The mode applies from creation on, so the key is at no moment readable by
  // others.
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Made by someone else in the meantime: use theirs.
    if (readKey(keyFile, key)) return key;
    return std::nullopt;
  }
  crypto_secretbox_keygen(key.data());
  const bool written = ::write(fd, key.data(), key.size()) == ssize_t(key.size());
  const bool closed = ::close(fd) == 0;
  // A partly written key file has to go: readKey would refuse its size and O_EXCL would refuse to
  // replace it, so no later call could get a key.
  if (!written || !closed) {
    ::unlink(path.constData());
    return std::nullopt;
  }
  return key;
}

constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

}  // namespace

bool isProtected(const QString& stored) { return stored.startsWith(kMarker); }

QString keyFileIn(const QString& programFolder) {
  return programFolder + QStringLiteral("/YRALumet.key");
}

QString protect(const QString& plain, const QString& keyFile) {
  const QByteArray utf8 = plain.toUtf8();
  // The limit counts UTF-8 bytes, not characters: a Korean syllable takes three.
  if (utf8.isEmpty() || utf8.size() > kMaxSecretBytes) return QString();
  const std::optional<Key> key = obtainKey(keyFile, true);
  if (!key) return QString();
  // With a 24-byte nonce and a 16-byte MAC, a text of 10 bytes makes 50 bytes, or 67 base64
  // characters after the marker.
  QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + utf8.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  // The nonce must be new for each message under the same key. It is not secret, and reveal needs
  // it, so it goes in front.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(utf8.constData()),
                        static_cast<unsigned long long>(utf8.size()), nonce, key->data());
  return kMarker + QString::fromLatin1(out.toBase64(kBase64));
}

QString reveal(const QString& stored, const QString& keyFile, bool* ok) {
  if (ok) *ok = true;
  if (!isProtected(stored)) return stored;
  // Stays false until decryption has succeeded, so each early return below reports a failure.
  if (ok) *ok = false;
  const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(),
                                                      kBase64 | QByteArray::AbortOnBase64DecodingErrors);
  const QByteArray& box = decoded.decoded;
  const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  if (!decoded || box.size() < overhead) return QString();
  const std::optional<Key> key = obtainKey(keyFile, false);
  if (!key) return QString();
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
  QByteArray plain(box.size() - overhead, '\0');
  // Fails when the box was altered or made under another key, since the MAC is checked first.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 nonce + crypto_secretbox_NONCEBYTES,
                                 static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES),
                                 nonce, key->data()) != 0) {
    return QString();
  }
  if (ok) *ok = true;
  return QString::fromUtf8(plain);
}

void wipe(QString& text) {
  // A shared text has other holders: detaching would copy, not clear it.
  if (!text.isDetached() || text.isEmpty()) {
    text.clear();
    return;
  }
  // The size is in two-byte QChars, hence the factor. Unlike a plain memset, sodium_memzero is not
  // optimised away.
  sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
  text.clear();
}

}  // namespace secret
