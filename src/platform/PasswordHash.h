#pragma once

#include <QString>

// Stored form of the login passwords: a salted Argon2id hash in the encoded
// text form of libsodium ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"), which
// fits the 99 characters a settings value can hold. A stored value without
// that prefix is a clear-text password from an older settings file.
namespace password {

// The encoded hash of `typed` with a fresh salt; empty only if hashing failed
// (out of memory).
QString hash(const QString& typed);

bool isHashed(const QString& stored);

// Whether `typed` is the password `stored` holds: hashed values through the
// hash, clear-text values character for character. An empty stored value
// means that no password is set: nothing matches it.
bool matches(const QString& typed, const QString& stored);

// The value to write for `stored`: a clear-text password becomes its hash, a
// hashed or empty one is written as it is.
QString formForSaving(const QString& stored);

}  // namespace password
