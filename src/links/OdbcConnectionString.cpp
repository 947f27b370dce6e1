#include "links/OdbcConnectionString.h"

namespace {

constexpr int kDefaultPort = 1433;

bool plain(const QString& value) {
  if (value.isEmpty()) return false;
  for (const QChar c : value) {
    const char16_t u = c.unicode();
    const bool safe = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                      u == '.' || u == '-' || u == '_' || u == ':' || u >= 0x80;
    if (!safe) return false;
  }
  return true;
}

int portNumber(const QString& port) {
  bool ok = false;
  const int n = port.trimmed().toInt(&ok);
  return ok && n > 0 && n <= 65535 ? n : kDefaultPort;
}

// Appends `value` braced, each "}" doubled.
void appendBraced(QString& to, const QString& value) {
  to += QLatin1Char('{');
  for (const QChar c : value) {
    to += c;
    if (c == QLatin1Char('}')) to += c;
  }
  to += QLatin1Char('}');
}

void appendValue(QString& to, const QString& value) {
  if (plain(value))
    to += value;
  else
    appendBraced(to, value);
}

// The longest a value can be once written: every character doubled, and the braces.
qsizetype writtenBound(const QString& value) { return 2 * value.size() + 2; }

}  // namespace

QString OdbcValue(const QString& value) {
  QString s;
  s.reserve(writtenBound(value));
  appendValue(s, value);
  return s;
}

QString OdbcConnectionString(const QString& driver, const QString& server, const QString& port,
                             const QString& login, const QString& password) {
  for (const QString* v : {&driver, &server, &login, &password})
    if (v->contains(QChar(0))) return {};
  // The password is written straight into the result, which is made large
  // enough first: no copy of it, and no outgrown buffer, is freed unwiped.
  static constexpr auto kFixed =
      QLatin1StringView("DRIVER=;SERVER=;PORT=65535;UID=;PWD=;DATABASE=IRDB;");
  QString s;
  s.reserve(kFixed.size() + writtenBound(driver) + writtenBound(server) + writtenBound(login) +
            writtenBound(password));
  // The driver always in braces: names such as "PostgreSQL Unicode" hold spaces.
  s += QLatin1StringView("DRIVER=");
  appendBraced(s, driver);
  s += QLatin1StringView(";SERVER=");
  appendValue(s, server);
  s += QLatin1StringView(";PORT=") + QString::number(portNumber(port));
  s += QLatin1StringView(";UID=");
  appendValue(s, login);
  s += QLatin1StringView(";PWD=");
  appendValue(s, password);
  s += QLatin1StringView(";DATABASE=IRDB;");
  return s;
}
