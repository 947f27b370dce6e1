#pragma once

#include <QString>

// The ODBC connection string that opens the temperature catalog:
//   DRIVER={<driver>};SERVER=<server>;PORT=<port>;UID=<login>;PWD=<password>;DATABASE=IRDB;
// A value holding any character that means something to a connection-string
// parser (";", "{", "}", "=", spaces, brackets ...) goes in braces, a "}"
// inside them doubled, so that no setting can end its own attribute and add
// another. Plain values go bare: some drivers take braces literally anywhere
// but in the password. The port is the number of `port`, or 1433 when that
// is no port number.
//
// Returns empty when a value holds a NUL, which no driver reads past: such a
// login could not be the one the user typed. The result holds the password
// in the clear; the caller keeps it no longer than the connect call.
QString OdbcConnectionString(const QString& driver, const QString& server, const QString& port,
                             const QString& login, const QString& password);

// One attribute value as the connection string above writes it.
QString OdbcValue(const QString& value);
