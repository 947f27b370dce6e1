#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A PostgreSQL server of a test's own: a fresh cluster in a temporary folder,
// listening on 127.0.0.1 only (no Unix socket) on a free port, with the
// catalog IRDB and an empty TB_TEMPERATURE table. PostgreSQL refuses to run
// as root, so under root the server runs as the `postgres` user.
//
// The server is started by a small guard shell that holds the read end of a
// pipe from this process: when this object goes, or the test process dies in
// any way, the pipe closes and the guard shuts the server down (thawing it
// first when it was frozen), so no server outlives its test.
class PgServer {
 public:
  static constexpr const char* kUser = "yra";
  static constexpr const char* kPassword = "yra-test-pw";
  // The psqlODBC driver as unixODBC registers it.
  static constexpr const char* kOdbcDriver = "PostgreSQL Unicode";

  PgServer();
  ~PgServer();
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  // Why no server can run on this machine (no PostgreSQL, or root without a
  // `postgres` user); empty when one can.
  static QString unavailableReason();

  // Makes the cluster on the first call, then starts the server and waits
  // until it takes connections. False with error() on failure.
  bool start();
  // A fast shutdown; start() brings it back on the same port and data.
  void stop();
  // SIGSTOP / SIGCONT to every process of the server: it keeps its sockets
  // and answers nothing, as a hung machine does.
  void freeze();
  void thaw();

  int port() const { return port_; }
  QString error() const { return error_; }

  // Runs `sql` on IRDB as the superuser through psql; the rows, fields split
  // by '|'. Empty on failure (error() tells).
  QStringList query(const QString& sql, const QString& database = QStringLiteral("IRDB"));
  // Connections to IRDB as `user` (not counting the one asking); -1 on failure.
  int sessionsOf(const QString& user);
  // The server processes of those connections, in order: a new connection
  // shows as a new pid.
  QStringList sessionPidsOf(const QString& user);
  // A login that may use IRDB and its table.
  bool addLogin(const QString& user, const QString& password);

 private:
  bool initCluster();
  bool launch();
  bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
           bool asServerUser = false);

  QTemporaryDir dir_;
  QString bin_;
  QString data_;
  int port_ = 0;
  bool initialised_ = false;
  bool frozen_ = false;
  qint64 serverPid_ = 0;
  std::unique_ptr<QProcess> guard_;
  QString error_;
};

}  // namespace testsupport
