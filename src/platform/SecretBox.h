#pragma once

#include <QString>

// Protected form of a stored secret (the database password): libsodium's
// secretbox with a random nonce, under a 32-byte key kept in its own file of
// the program folder (made 0600 on first use). The stored text is
// "$sbox1$" + base64url(nonce | box) without padding, so a secret of up to
// kMaxSecretBytes UTF-8 bytes fits the 99 characters a settings value holds.
// A stored value without the marker is a clear text from an older file.
namespace secret {

constexpr int kMaxSecretBytes = 29;

bool isProtected(const QString& stored);

// The key file of a program folder (given without a trailing separator).
QString keyFileIn(const QString& programFolder);

// The protected form of `plain`; empty when the key cannot be had, the
// secret does not fit, or `plain` is empty.
QString protect(const QString& plain, const QString& keyFile);

// The clear text of `stored`: a clear-text value comes back as it is; a
// protected one that does not open (other key, altered text) gives empty and
// `ok` false.
QString reveal(const QString& stored, const QString& keyFile, bool* ok = nullptr);

// Overwrites the characters `text` holds (when it holds them alone) and
// empties it: for clear texts that have served their one use.
void wipe(QString& text);

}  // namespace secret
