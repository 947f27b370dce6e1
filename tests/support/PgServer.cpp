/*
 * Runs a private PostgreSQL server for tests in a temporary folder, on a loopback port. start()
 * creates the cluster, database and table the first time and later only launches the server again
 * on the same data and port. A shell process, the guard, is the server's parent and holds a pipe
 * from the test; closing that pipe, in stop() or when the test dies, shuts the server down. All
 * other work, from initdb to SQL queries, goes through run(), which starts PostgreSQL's command
 * line tools and keeps their error text.
 */
#include "PgServer.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QThread>
#include <QVersionNumber>
#include <vector>

namespace testsupport {

namespace {

const QString kServerUser = QStringLiteral("postgres");

// The server, then a wait for the pipe from the test to close; then a fast
// shutdown, every server process thawed in case it was frozen.
const QString kGuardScript = QStringLiteral(
    "\"$1/postgres\" -D \"$2\" -p \"$3\" -c listen_addresses=127.0.0.1 "
    "-c unix_socket_directories= -c fsync=off -c full_page_writes=off "
    ">>\"$2/server.log\" 2>&1 </dev/null &\n"
    "pid=$!\n"
    "echo \"$pid\"\n"
    "while read -r _; do :; done\n"
    "kill -INT \"$pid\" 2>/dev/null\n"
    "kill -CONT \"$pid\" $(ps -o pid= --ppid \"$pid\") 2>/dev/null\n"
    "wait \"$pid\"\n");

bool asRoot() { return ::geteuid() == 0; }

// Picks the newest installed version that really has a server program, or returns an empty string.
// Versions are compared as numbers: as text, "9.6" would sort above "16".
QString serverBinaries() {
  QDir root(QStringLiteral("/usr/lib/postgresql"));
  QString best;
  QVersionNumber bestVersion;
  for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString bin = root.filePath(v + QStringLiteral("/bin"));
    const QVersionNumber n = QVersionNumber::fromString(v);
    if (QFile::exists(bin + QStringLiteral("/postgres")) && (best.isEmpty() || n > bestVersion)) {
      best = bin;
      bestVersion = n;
    }
  }
  return best;
}

// The server and the processes it started: each of them calls setsid(), so
// no one process group holds them all.
std::vector<pid_t> serverProcesses(pid_t server) {
  // Only direct children are looked for. The server itself comes first in the list, which lets
  // callers signal it before the others.
  std::vector<pid_t> pids{server};
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    if (!number || pid == server) continue;
    QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (comm) state ppid ...": the name may hold anything, so read after its ')'.
    const QByteArray line = stat.readAll();
    // For "42 (a) b) S 7 ..." the last ')' is followed by a space, so skipping two characters
    // leaves "S 7 ...": rest[0] is the state and rest[1] the parent's pid.
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (rest.size() > 1 && rest[1].toInt() == server) pids.push_back(pid);
  }
  return pids;
}

// Port 0 lets the system choose. The probe closes on return, so another process may take the port
// before the server does; start() therefore tries several times. Returns 0 if nothing could be
// bound.
int freeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0)) return 0;
  return probe.serverPort();
}

}  // namespace

PgServer::PgServer() : bin_(serverBinaries()) {}

PgServer::~PgServer() { stop(); }

QString PgServer::unavailableReason() {
  if (serverBinaries().isEmpty()) return QStringLiteral("PostgreSQL is not installed");
  if (asRoot() && !::getpwnam("postgres"))
    return QStringLiteral("running as root and there is no `postgres` user to run PostgreSQL");
  return {};
}

// True only when the program ended normally with exit code 0 within a minute. Otherwise `error_`
// holds its error output and `out` is left untouched.
bool PgServer::run(const QString& program, const QStringList& args, QByteArray* out,
                   bool asServerUser) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The client tools take the password from here; psql would otherwise prompt for it.
  env.insert(QStringLiteral("PGPASSWORD"), QString::fromLatin1(kPassword));
  env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
  p.setProcessEnvironment(env);
  // PostgreSQL refuses to run its server or initdb as root, so under root these are started as the
  // server user.
  if (asServerUser && asRoot())
    p.start(QStringLiteral("runuser"),
            QStringList{QStringLiteral("-u"), kServerUser, QStringLiteral("--"), program} + args);
  else
    p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    error_ = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError());
    if (p.state() != QProcess::NotRunning) p.kill();
    return false;
  }
  if (out) *out = p.readAllStandardOutput();
  return true;
}

bool PgServer::initCluster() {
  if (!dir_.isValid()) {
    error_ = QStringLiteral("no temporary folder");
    return false;
  }
  const QString pwFile = dir_.filePath(QStringLiteral("pw"));
  {
    // The inner block closes the file at its end, so the password is written out before initdb
    // reads it.
    QFile f(pwFile);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(kPassword);
  }
  // initdb will run as the server user, which must be able to create the data folder here and read
  // the password file.
  if (asRoot()) {
    const passwd* pw = ::getpwnam("postgres");
    if (!pw) return false;
    for (const QString& path : {dir_.path(), pwFile})
      if (::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0) return false;
  }
  data_ = dir_.filePath(QStringLiteral("data"));
  return run(bin_ + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), data_, QStringLiteral("-U"), QString::fromLatin1(kUser),
              QStringLiteral("--pwfile=") + pwFile, QStringLiteral("-A"),
              QStringLiteral("scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C"), QStringLiteral("-N")},
             nullptr, true);
}

bool PgServer::launch() {
  guard_ = std::make_unique<QProcess>();
  // After -c and the script, "sh" becomes $0, so the binaries, data folder and port arrive as $1,
  // $2 and $3.
  const QStringList scriptArgs{
      QStringLiteral("-c"),  kGuardScript, QStringLiteral("sh"), bin_, data_,
      QString::number(port_)};
  if (asRoot())
    guard_->start(
        QStringLiteral("runuser"),
        QStringList{QStringLiteral("-u"), kServerUser, QStringLiteral("--"), QStringLiteral("sh")} +
            scriptArgs);
  else
    guard_->start(QStringLiteral("sh"), scriptArgs);
  if (!guard_->waitForStarted(10000) || !guard_->waitForReadyRead(10000)) {
    error_ = QStringLiteral("the server did not start");
    return false;
  }
  // The first line the guard prints is the server's pid. The server's own output goes to its log
  // file, so it cannot mix with this.
  serverPid_ = guard_->readLine().trimmed().toLongLong();
  QDeadlineTimer deadline(30000);
  while (!deadline.hasExpired()) {
    if (guard_->state() == QProcess::NotRunning) break;  // its port was taken, most often
    QByteArray out;
    // Fails while the server is still starting up, so a failure here just means another round.
    if (run(bin_ + QStringLiteral("/pg_isready"),
            {QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
             QStringLiteral("-p"), QString::number(port_)},
            &out))
      return true;
    QThread::msleep(50);
  }
  QFile log(data_ + QStringLiteral("/server.log"));
  error_ = QStringLiteral("the server did not come up: ") +
           (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(600))
                                          : QString());
  stop();
  return false;
}

bool PgServer::start() {
  if (guard_) return true;
  if (!unavailableReason().isEmpty()) {
    error_ = unavailableReason();
    return false;
  }
  if (!initialised_) {
    if (!initCluster()) return false;
    // A successful launch leaves `guard_` set, which ends the loop; a failed one clears it, and
    // the next attempt picks a new port.
    for (int attempt = 0; attempt < 5 && !guard_; ++attempt) {
      port_ = freeLoopbackPort();
      if (port_ != 0 && !launch()) guard_.reset();
    }
    if (!guard_) return false;
    const QString columns = QStringLiteral(
        "CamNo integer, ROI1_max double precision, ROI1_min double precision, "
        "ROI1_avg double precision, ROI2_max double precision, ROI2_min double precision, "
        "ROI2_avg double precision, ROI3_max double precision, ROI3_min double precision, "
        "ROI3_avg double precision");
    // CREATE DATABASE cannot run inside a transaction block, so it gets a psql call of its own,
    // connected to the "postgres" database that initdb made.
    if (!run(bin_ + QStringLiteral("/psql"),
             {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
              QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port_),
              QStringLiteral("-U"), QString::fromLatin1(kUser), QStringLiteral("-d"),
              QStringLiteral("postgres"), QStringLiteral("-c"),
              QStringLiteral("CREATE DATABASE \"IRDB\"")}))
      return false;
    initialised_ = true;
    // CREATE TABLE prints no row, so the added SELECT 1 supplies one: an empty result then means
    // failure.
    return !query(QStringLiteral("CREATE TABLE TB_TEMPERATURE (%1); SELECT 1").arg(columns))
                .isEmpty();
  }
  if (!launch()) {
    guard_.reset();
    return false;
  }
  return true;
}

void PgServer::stop() {
  if (!guard_) return;
  // End of input finishes the guard's read loop, and the guard then interrupts the server and
  // waits for it.
  guard_->closeWriteChannel();
  if (!guard_->waitForFinished(30000)) {
    // The list is complete before the first kill. Once the server is dead its children get another
    // parent and could no longer be found by it.
    if (serverPid_ > 0)
      for (pid_t pid : serverProcesses(static_cast<pid_t>(serverPid_))) ::kill(pid, SIGKILL);
    guard_->kill();
    guard_->waitForFinished(5000);
  }
  // A null `guard_` is what lets start() launch again, and a zero pid keeps freeze() from
  // signalling a process that has since been given the old number.
  guard_.reset();
  frozen_ = false;
  serverPid_ = 0;
}

void PgServer::freeze() {
  if (serverPid_ <= 0 || frozen_) return;
  // The server first, so that it starts no process after the list is taken.
  frozen_ = ::kill(static_cast<pid_t>(serverPid_), SIGSTOP) == 0;
  // Stopped processes keep their sockets open, so clients meet silence and not a closed
  // connection.
  for (pid_t pid : serverProcesses(static_cast<pid_t>(serverPid_))) ::kill(pid, SIGSTOP);
}

void PgServer::thaw() {
  if (!frozen_) return;
  // The list is read afresh; the stopped server has started no children since, so it covers those
  // that were frozen.
  for (pid_t pid : serverProcesses(static_cast<pid_t>(serverPid_))) ::kill(pid, SIGCONT);
  frozen_ = false;
}

// Returns one string per row, without headers, columns separated by '|'. Blank lines are dropped,
// so an empty list can mean a failure, no rows or only empty values; callers that must tell these
// apart select something that always prints.
QStringList PgServer::query(const QString& sql, const QString& database) {
  QByteArray out;
  if (!run(bin_ + QStringLiteral("/psql"),
           {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
            QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
            QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port_),
            QStringLiteral("-U"), QString::fromLatin1(kUser), QStringLiteral("-d"), database,
            QStringLiteral("-c"), sql},
           &out))
    return {};
  return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

namespace {
// The shared tail of both session queries. It leaves out the psql session that is asking, and
// doubles quotes so that o'neil becomes o''neil inside the SQL string.
QString sessionsWhere(QString user) {
  user.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QStringLiteral(
             " FROM pg_stat_activity WHERE datname = 'IRDB' AND usename = '%1' "
             "AND pid <> pg_backend_pid()")
      .arg(user);
}
}  // namespace

int PgServer::sessionsOf(const QString& user) {
  const QStringList n = query(QStringLiteral("SELECT count(*)") + sessionsWhere(user));
  // count(*) gives a row even for zero sessions, so no row means the query failed: -1, as distinct
  // from 0.
  return n.isEmpty() ? -1 : n.first().toInt();
}

QStringList PgServer::sessionPidsOf(const QString& user) {
  return query(QStringLiteral("SELECT pid") + sessionsWhere(user) +
               QStringLiteral(" ORDER BY pid"));
}

bool PgServer::addLogin(const QString& user, const QString& password) {
  auto literal = [](QString s) {
    return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
  };
  // Quoting keeps the case of the name and allows any character in it: a"b becomes "a""b".
  auto identifier = [](QString s) {
    return QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
  };
  const QString role = identifier(user);
  // Both values go into one arg() call, which replaces the places in a single pass. With chained
  // calls, a "%2" inside the role name would itself be replaced.
  return !query(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2; "
                               "GRANT INSERT, SELECT ON TB_TEMPERATURE TO %1; SELECT 1")
                    .arg(role, literal(password)))
              .isEmpty();
}

}  // namespace testsupport
