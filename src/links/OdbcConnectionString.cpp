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

}  // namespace

QString OdbcValue(const QString& value) {
  if (plain(value)) return value;
  QString braced = value;
  braced.replace(QLatin1Char('}'), QStringLiteral("}}"));
  return QLatin1Char('{') + braced + QLatin1Char('}');
}

QString OdbcConnectionString(const QString& driver, const QString& server, const QString& port,
                             const QString& login, const QString& password) {
  for (const QString* v : {&driver, &server, &login, &password})
    if (v->contains(QChar(0))) return {};
  QString s;
  // The driver always in braces: names such as "PostgreSQL Unicode" hold spaces.
  QString name = driver;
  name.replace(QLatin1Char('}'), QStringLiteral("}}"));
  s += QStringLiteral("DRIVER={") + name + QStringLiteral("};");
  s += QStringLiteral("SERVER=") + OdbcValue(server) + QLatin1Char(';');
  s += QStringLiteral("PORT=") + QString::number(portNumber(port)) + QLatin1Char(';');
  s += QStringLiteral("UID=") + OdbcValue(login) + QLatin1Char(';');
  s += QStringLiteral("PWD=") + OdbcValue(password) + QLatin1Char(';');
  s += QStringLiteral("DATABASE=IRDB;");
  return s;
}
