#include "links/TemperatureSession.h"

#include <sql.h>
#include <sqlext.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "camera/RoiStatistics.h"
#include "platform/SecretBox.h"

namespace {

// The row, as standard SQL with bound parameters (SQL Server and PostgreSQL
// both take it): the camera index, then maximum, minimum and average of ROIs
// 1 to 3.
const QString kInsert = QStringLiteral(
    "INSERT INTO TB_TEMPERATURE (CamNo, ROI1_max, ROI1_min, ROI1_avg, ROI2_max, ROI2_min, "
    "ROI2_avg, ROI3_max, ROI3_min, ROI3_avg) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// The value a temperature is stored as: the text's digits, not the float's
// (36.25f is 36.2 there, as it always was).
double StoredValue(float value) {
  const float degrees = roistats::DatabaseValue(value);
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(degrees));
  return std::strtod(text, nullptr);
}

QString uniqueConnectionName() {
  static std::atomic<unsigned> next{0};
  return QStringLiteral("yralumet-db-%1").arg(next++);
}

// Qt's ODBC driver hands the statement handle as a QVariant of SQLHANDLE,
// which is void* to the meta-type system.
SQLHANDLE statementOf(const QSqlQuery& query) {
  const QVariant handle = query.result() ? query.result()->handle() : QVariant();
  if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>()) return nullptr;
  return *static_cast<const SQLHANDLE*>(handle.constData());
}

// Qt's ODBC driver has no query time-out of its own: it goes on the
// statement handle. Drivers that cannot keep it ignore it.
void setQueryTimeout(const QSqlQuery& query, int seconds) {
  SQLHANDLE statement = statementOf(query);
  if (!statement) return;
  SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                 reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(seconds)), 0);
}

// Whether the failed statement's diagnostics tell of the connection (class
// 08) or of a time-out (HYT00, HYT01) rather than of the row itself. Read
// before anything else runs on the handle, which would clear them. A failure
// that tells nothing is taken as the connection's, as before.
bool connectionFailed(const QSqlQuery& query) {
  SQLHANDLE statement = statementOf(query);
  if (!statement) return true;
  constexpr SQLSMALLINT kMostRecords = 16;
  for (SQLSMALLINT record = 1; record <= kMostRecords; ++record) {
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN r =
        SQLGetDiagRec(SQL_HANDLE_STMT, statement, record, state, &native, nullptr, 0, &length);
    if (!SQL_SUCCEEDED(r)) return record == 1;
    const char* s = reinterpret_cast<const char*>(state);
    if (std::strncmp(s, "08", 2) == 0 || std::strcmp(s, "HYT00") == 0 ||
        std::strcmp(s, "HYT01") == 0)
      return true;
  }
  return false;
}

}  // namespace

TemperatureSession::TemperatureSession() = default;

TemperatureSession::~TemperatureSession() { Close(); }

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

TemperatureSession::Outcome TemperatureSession::Insert(
    int cameraIndex, const AlarmOutputs::RoiTemperatures& values,
    std::chrono::steady_clock::time_point commitBy) {
  if (!query_) return Outcome::kNotLinked;
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (!db.transaction()) return Outcome::kNotLinked;
  query_->bindValue(0, cameraIndex);
  for (size_t k = 0; k < values.size(); ++k)
    query_->bindValue(static_cast<int>(k + 1), StoredValue(values[k]));
  Outcome outcome = Outcome::kWritten;
  if (!query_->exec())
    outcome = connectionFailed(*query_) ? Outcome::kNotLinked : Outcome::kRefused;
  else if (std::chrono::steady_clock::now() > commitBy)
    outcome = Outcome::kTooLate;
  query_->finish();
  if (outcome == Outcome::kWritten) {
    // A commit that fails leaves it open whether the server kept the row.
    if (!db.commit()) return Outcome::kCommitUnknown;
    if (std::chrono::steady_clock::now() > commitBy) return Outcome::kCommittedLate;
    return outcome;
  }
  if (!db.rollback() && outcome != Outcome::kNotLinked) outcome = Outcome::kNotLinked;
  return outcome;
}
