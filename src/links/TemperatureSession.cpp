#include "links/TemperatureSession.h"

#include <sql.h>
#include <sqlext.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/SecretBox.h"

namespace {

constexpr double kNoResult = -100.0;

QString uniqueConnectionName() {
  static std::atomic<unsigned> next{0};
  return QStringLiteral("yralumet-db-%1").arg(next++);
}

// Qt's ODBC driver has no query time-out of its own: it goes on the
// statement handle. Drivers that cannot keep it ignore it.
void setQueryTimeout(const QSqlQuery& query, int seconds) {
  const QVariant handle = query.result() ? query.result()->handle() : QVariant();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "SQLHANDLE") != 0) return;
  SQLHANDLE statement = *static_cast<const SQLHANDLE*>(handle.constData());
  if (!statement) return;
  SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                 reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(seconds)), 0);
}

}  // namespace

const QString TemperatureSession::kInsert = QStringLiteral(
    "INSERT INTO TB_TEMPERATURE (CamNo, ROI1_max, ROI1_min, ROI1_avg, ROI2_max, ROI2_min, "
    "ROI2_avg, ROI3_max, ROI3_min, ROI3_avg) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

TemperatureSession::TemperatureSession() = default;

TemperatureSession::~TemperatureSession() { Close(); }

double TemperatureSession::StoredValue(float value) {
  if (!std::isfinite(value)) return kNoResult;
  // The text's digits, not the float's: 36.25f is 36.2 there, as it always was.
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
  return std::strtod(text, nullptr);
}

bool TemperatureSession::Open(QString& connectionString, int timeoutSeconds) {
  Close();
  if (connectionString.isEmpty()) return false;
  name_ = uniqueConnectionName();
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
    db.setDatabaseName(connectionString);
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                             .arg(timeoutSeconds));
    ok = db.open();
    // The record keeps what it was given: it must not keep the password.
    db.setDatabaseName(QString());
    secret::wipe(connectionString);
    if (ok) {
      query_ = std::make_unique<QSqlQuery>(db);
      query_->setForwardOnly(true);
      ok = query_->prepare(kInsert);
      if (ok) setQueryTimeout(*query_, timeoutSeconds);
    }
  }
  if (!ok) Close();
  return ok;
}

void TemperatureSession::Close() {
  query_.reset();
  if (name_.isEmpty()) return;
  {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isValid()) db.close();
  }
  QSqlDatabase::removeDatabase(name_);
  name_.clear();
}

bool TemperatureSession::Insert(int cameraIndex, const AlarmOutputs::RoiTemperatures& values) {
  if (!query_) return false;
  query_->bindValue(0, cameraIndex);
  for (size_t k = 0; k < values.size(); ++k)
    query_->bindValue(static_cast<int>(k + 1), StoredValue(values[k]));
  const bool ok = query_->exec();
  query_->finish();
  return ok;
}
