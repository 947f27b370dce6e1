// The database link's worker against a PostgreSQL server of the test's own,
// through unixODBC and psqlODBC.
#include "links/DatabaseWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <QThread>

#include "PgCommitProxy.h"
#include "PgServer.h"
#include "TestSupport.h"
#include "links/OdbcConnectionString.h"
#include "platform/SecretBox.h"

using testsupport::PgServer;
using testsupport::waitUntil;

namespace {

using Row = AlarmOutputs::RoiTemperatures;

// The worker's warnings while it lives, and for each whether the worker's
// lock was free while it was logged: asked for from another thread, as a
// stop does. A log may block (a full pipe) or run code that takes that lock
// (a stop when the display has gone), so it must never be held then.
class WorkerLog {
 public:
  explicit WorkerLog(const DatabaseWorker& worker) : worker_(worker) {
    active_ = this;
    previous_ = qInstallMessageHandler(handle);
  }
  ~WorkerLog() {
    qInstallMessageHandler(previous_);
    active_ = nullptr;
  }
  QStringList lines() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
  }
  int loggedUnderTheLock() const {
    std::lock_guard<std::mutex> hold(lock_);
    return underTheLock_;
  }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    WorkerLog* self = active_;
    if (!self || type != QtWarningMsg || !text.startsWith(QStringLiteral("database:"))) {
      if (self && self->previous_) self->previous_(type, context, text);
      return;
    }
    auto probe = std::async(std::launch::async, [&worker = self->worker_] { worker.counts(); });
    const bool free = probe.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    std::lock_guard<std::mutex> hold(self->lock_);
    self->lines_ << text;
    if (!free) ++self->underTheLock_;
    // Kept, not waited for here: the lock it waits for may be held by the
    // caller of this log.
    self->probes_.push_back(std::move(probe));
  }

  static inline WorkerLog* active_ = nullptr;
  const DatabaseWorker& worker_;
  QtMessageHandler previous_ = nullptr;
  mutable std::mutex lock_;
  QStringList lines_;
  int underTheLock_ = 0;
  std::vector<std::future<void>> probes_;
};

class DatabaseWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString why = PgServer::unavailableReason();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
  }

  DatabaseWorker::Login login(const QString& user = QString::fromLatin1(PgServer::kUser),
                              const QString& password = QString::fromLatin1(PgServer::kPassword)) {
    DatabaseWorker::Login l;
    l.driver = QString::fromLatin1(PgServer::kOdbcDriver);
    l.server = QStringLiteral("127.0.0.1");
    l.port = QString::number(server.port());
    l.user = user;
    l.keyFile = secret::keyFileIn(home.path());
    l.storedPassword = secret::protect(password, l.keyFile);
    return l;
  }

  // Connects and waits for the outcome.
  bool connect(DatabaseWorker& worker, DatabaseWorker::Login l) {
    auto outcome = std::make_shared<std::atomic<int>>(-1);
    worker.Connect(std::move(l), [outcome](bool ok) { *outcome = ok ? 1 : 0; });
    EXPECT_TRUE(waitUntil([&] { return *outcome >= 0; }, 20000));
    return *outcome == 1;
  }

  // Gives `rows` rows 20 ms apart, numbered on from `given` (the number goes
  // in ROI1_max and picks the camera), as the minute ticks of many cameras do.
  static void give(DatabaseWorker& worker, int& given, int rows) {
    for (int k = 0; k < rows; ++k, ++given) {
      worker.Insert(given % 200, Row{float(given), 1, 1});
      QThread::msleep(20);
    }
  }

  // The table's rows as "camera|ROI1_max", in the order of ROI1_max.
  std::string cameraRows() {
    return server
        .query(QStringLiteral("SELECT CamNo, ROI1_max FROM TB_TEMPERATURE ORDER BY ROI1_max"))
        .join(QLatin1Char(' '))
        .toStdString();
  }

  int rowCount() {
    const QStringList n = server.query(QStringLiteral("SELECT count(*) FROM TB_TEMPERATURE"));
    return n.isEmpty() ? -1 : n.first().toInt();
  }

  testsupport::ProgramHome home;
  PgServer server;
};

}  // namespace

TEST(OdbcConnectionString, QuotesWhatAParserWouldReadAndNothingElse) {
  const struct {
    const char* value;
    const char* written;
  } cases[] = {
      {"yra", "yra"},
      {"192.168.0.20", "192.168.0.20"},
      {"db-host_1:x", "db-host_1:x"},
      {"", "{}"},
      {"se;cr}e t{", "{se;cr}}e t{}"},
      {"a;PWD=b", "{a;PWD=b}"},
      {"}", "{}}}"},
      {" lead", "{ lead}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(OdbcValue(QString::fromUtf8(c.value)), QString::fromUtf8(c.written));
  }
  EXPECT_EQ(
      OdbcConnectionString(QStringLiteral("FreeTDS"), QStringLiteral("10.0.0.5"),
                           QStringLiteral("1500"), QStringLiteral("sa"), QStringLiteral("p;w")),
      QStringLiteral("DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1500;UID=sa;PWD={p;w};"
                     "DATABASE=IRDB;"));
  // A port that is no port number falls back to SQL Server's own.
  for (const char* port : {"", "abc", "0", "70000", "1433;UID=x"})
    EXPECT_TRUE(OdbcConnectionString(QStringLiteral("FreeTDS"), QStringLiteral("h"),
                                     QString::fromLatin1(port), QStringLiteral("u"),
                                     QStringLiteral("p"))
                    .contains(QStringLiteral(";PORT=1433;")))
        << port;
  EXPECT_TRUE(OdbcConnectionString(QStringLiteral("FreeTDS"), QStringLiteral("h"),
                                   QStringLiteral("1433"), QStringLiteral("u"),
                                   QStringLiteral("p") + QChar(0) + QStringLiteral("x"))
                  .isEmpty());
}

TEST_F(DatabaseWorkerTest, RowsReadBackAsTheirOneDecimalTexts) {
  DatabaseWorker worker;
  ASSERT_TRUE(connect(worker, login()));
  const float nan = std::nanf("");
  const struct {
    int camera;
    Row values;
    const char* stored;
  } cases[] = {
      {7, {45.5f, 30.0f, 35.5f, 0, 0, 0, 0, 0, 0}, "7|45.5|30|35.5|0|0|0|0|0|0"},
      // "%.1f" digits: a tie of the float itself stays even, a value past it rounds up.
      {8,
       {36.26f, 36.25f, -5.55f, 199.94f, -100.0f, 0.04f, 12.0f, 1e-6f, -0.04f},
       "8|36.3|36.2|-5.6|199.9|-100|0|12|0|-0"},
      {199, {nan, INFINITY, -INFINITY, 1, 2, 3, 4, 5, 6}, "199|-100|-100|-100|1|2|3|4|5|6"},
  };
  for (const auto& c : cases) worker.Insert(c.camera, c.values);
  ASSERT_TRUE(waitUntil([&] { return worker.counts().written == 3; }, 20000));
  const QStringList rows = server.query(QStringLiteral(
      "SELECT CamNo, ROI1_max, ROI1_min, ROI1_avg, ROI2_max, ROI2_min, ROI2_avg, ROI3_max, "
      "ROI3_min, ROI3_avg FROM TB_TEMPERATURE ORDER BY CamNo"));
  ASSERT_EQ(rows.size(), 3);
  for (size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(rows[int(k)].toStdString(), cases[k].stored);
  EXPECT_EQ(worker.counts().failed, 0u);
}

TEST_F(DatabaseWorkerTest, AnyCharacterOfTheLoginWorksAndNoneAddsAnAttribute) {
  const struct {
    const char* user;
    const char* password;  // the role's own
    const char* given;
    bool connects;
  } cases[] = {
      {"u1", "se;cr}e t{", "se;cr}e t{", true},
      {"u2", "}}{{;", "}}{{;", true},
      {"u3", " =x=; ", " =x=; ", true},
      // Without quoting, the second PWD would be the one the driver reads.
      {"u4", "right", "wrong;PWD=yra-test-pw", false},
      {"u5", "right", "right}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    ASSERT_TRUE(server.addLogin(QString::fromLatin1(c.user), QString::fromLatin1(c.password)))
        << server.error().toStdString();
    DatabaseWorker worker;
    EXPECT_EQ(connect(worker, login(QString::fromLatin1(c.user), QString::fromLatin1(c.given))),
              c.connects);
  }
  // A login as yra whose password tries to be the user's own, by a second UID.
  DatabaseWorker worker;
  EXPECT_FALSE(connect(worker, login(QStringLiteral("u4"), QStringLiteral("x;UID=yra"))));
}

TEST_F(DatabaseWorkerTest, LinkingTwiceLeavesOneSessionAndStopClosesIt) {
  const QString user = QString::fromLatin1(PgServer::kUser);
  DatabaseWorker worker;
  ASSERT_TRUE(connect(worker, login()));
  ASSERT_TRUE(connect(worker, login()));
  EXPECT_TRUE(waitUntil([&] { return server.sessionsOf(user) == 1; }, 10000))
      << server.sessionsOf(user);
  // A failed connect leaves nothing open either.
  DatabaseWorker::Login wrong = login();
  wrong.storedPassword = secret::protect(QStringLiteral("nope"), wrong.keyFile);
  EXPECT_FALSE(connect(worker, wrong));
  EXPECT_TRUE(waitUntil([&] { return server.sessionsOf(user) == 0; }, 10000))
      << server.sessionsOf(user);
  worker.Insert(1, Row{});
  EXPECT_TRUE(waitUntil([&] { return worker.counts().failed == 1; }, 10000));

  ASSERT_TRUE(connect(worker, login()));
  ASSERT_TRUE(waitUntil([&] { return server.sessionsOf(user) == 1; }, 10000));
  EXPECT_TRUE(worker.Stop());
  EXPECT_TRUE(waitUntil([&] { return server.sessionsOf(user) == 0; }, 10000))
      << server.sessionsOf(user);
}

TEST_F(DatabaseWorkerTest, ARowTheServerRefusesFailsAloneOnTheSameConnection) {
  const QString user = QString::fromLatin1(PgServer::kUser);
  // A closed connection would show as a new server process for the next
  // camera's row.
  DatabaseWorker worker;
  ASSERT_TRUE(connect(worker, login()));
  const QStringList pids = server.sessionPidsOf(user);
  ASSERT_EQ(pids.size(), 1);
  const struct {
    const char* rule;
    int camera;
    Row values;
  } refusals[] = {
      {"ALTER TABLE TB_TEMPERATURE ADD CONSTRAINT not5 CHECK (CamNo <> 5)", 5, Row{1, 1, 1}},
      {"ALTER TABLE TB_TEMPERATURE ALTER COLUMN ROI1_max TYPE numeric(4,1)", 6, Row{1000, 1, 1}},
  };
  unsigned long refused = 0;
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.rule);
    ASSERT_FALSE(server.query(QString::fromLatin1(r.rule) + QStringLiteral("; SELECT 1")).isEmpty())
        << server.error().toStdString();
    const unsigned long written = worker.counts().written;
    worker.Insert(r.camera, r.values);
    worker.Insert(9, Row{2, 2, 2});
    ASSERT_TRUE(waitUntil([&] { return worker.counts().written == written + 1; }, 10000));
    EXPECT_EQ(worker.counts().failed, ++refused);
    EXPECT_EQ(server.sessionPidsOf(user), pids);
  }
  EXPECT_EQ(server.query(QStringLiteral("SELECT CamNo FROM TB_TEMPERATURE ORDER BY CamNo")),
            (QStringList{QStringLiteral("9"), QStringLiteral("9")}));
}

// A break shorter than a row's minute loses no row: the rows wait while the
// server is away, the worker reopens the connection by itself once it is
// back, and the rows go in in the order they were given. With a queue too
// small for the break only the oldest rows go.
TEST_F(DatabaseWorkerTest, RowsWaitThroughAnOutageAndGoInInOrderOnceTheServerIsBack) {
  const struct {
    size_t maxQueuedRows;
    int firstKept;         // the oldest row given in the outage that reaches the table
    bool drainBeforeMore;  // the rows after the outage wait until the queue is empty
  } cases[] = {{2000, 5, false}, {12, 33, true}};
  ASSERT_GE(DatabaseWorker::Options{}.rowLifetime, std::chrono::minutes(1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxQueuedRows);
    // The order the rows arrive in, by a column of the test's own.
    ASSERT_FALSE(server
                     .query(QStringLiteral("DROP TABLE TB_TEMPERATURE; CREATE TABLE TB_TEMPERATURE "
                                           "(CamNo int, ROI1_max float, ROI1_min float, ROI1_avg "
                                           "float, ROI2_max float, ROI2_min float, ROI2_avg float, "
                                           "ROI3_max float, ROI3_min float, ROI3_avg float, "
                                           "arrived bigserial); SELECT 1"))
                     .isEmpty())
        << server.error().toStdString();
    DatabaseWorker::Options options;
    options.maxQueuedRows = c.maxQueuedRows;
    // A few seconds doubling up to a minute in the application.
    options.reconnectFirst = std::chrono::milliseconds(100);
    options.reconnectMost = std::chrono::milliseconds(400);
    DatabaseWorker worker(options);
    ASSERT_TRUE(connect(worker, login()));
    int given = 0;
    give(worker, given, 5);
    ASSERT_TRUE(waitUntil([&] { return worker.counts().written == 5; }, 10000));

    // Away for long enough that the worker has to try again more than once.
    server.stop();
    give(worker, given, 40);
    EXPECT_EQ(worker.counts().written, 5u);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    if (c.drainBeforeMore) {
      ASSERT_TRUE(waitUntil([&] { return worker.counts().waiting == 0; }, 30000));
    }
    give(worker, given, 10);

    ASSERT_TRUE(waitUntil(
        [&] {
          const auto n = worker.counts();
          return n.waiting == 0 && n.written + n.failed + n.dropped == unsigned(given);
        },
        30000));
    const auto n = worker.counts();
    EXPECT_EQ(n.failed, 0u);
    EXPECT_EQ(n.late, 0u);
    EXPECT_EQ(n.dropped, unsigned(c.firstKept - 5));
    QStringList expected;
    for (int k = 0; k < given; ++k)
      if (k < 5 || k >= c.firstKept) expected << QString::number(k);
    EXPECT_EQ(server.query(QStringLiteral("SELECT ROI1_max FROM TB_TEMPERATURE ORDER BY arrived")),
              expected);
  }
}

// The table has no time column: a row written after its minute would be
// dated by the server at the wrong time. Rows of an outage longer than their
// lifetime are dropped as they go late, while the server is still away,
// counted and logged; none of them reaches the table when it is back, and
// the rows given then go in as ever.
TEST_F(DatabaseWorkerTest, RowsOfALongerOutageAreDroppedCountedAndLoggedNeverWrittenLate) {
  DatabaseWorker::Options options;
  options.rowLifetime = std::chrono::milliseconds(1500);
  options.reconnectFirst = std::chrono::milliseconds(100);
  options.reconnectMost = std::chrono::milliseconds(400);
  DatabaseWorker worker(options);
  WorkerLog log(worker);
  ASSERT_TRUE(connect(worker, login()));
  int given = 0;
  give(worker, given, 3);
  ASSERT_TRUE(waitUntil([&] { return worker.counts().written == 3; }, 10000));

  server.stop();
  give(worker, given, 20);
  // Each goes as its lifetime ends, the server still away.
  ASSERT_TRUE(waitUntil([&] { return worker.counts().late == 20; }, 10000));
  EXPECT_EQ(worker.counts().waiting, 0u);
  QThread::msleep(500);
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  give(worker, given, 5);
  ASSERT_TRUE(waitUntil([&] { return worker.counts().written == 8; }, 30000));

  const auto n = worker.counts();
  EXPECT_EQ(n.late, 20u);
  EXPECT_EQ(n.failed, 0u);
  EXPECT_EQ(n.dropped, 0u);
  EXPECT_EQ(server.query(QStringLiteral("SELECT ROI1_max FROM TB_TEMPERATURE ORDER BY ROI1_max")),
            (QStringList{"0", "1", "2", "23", "24", "25", "26", "27"}));
  // Logged as they went, then the rest once rows went in again: every late
  // row is told, the last line with the whole count, never under the lock.
  const QStringList logged = log.lines();
  EXPECT_EQ(log.loggedUnderTheLock(), 0);
  ASSERT_FALSE(logged.isEmpty());
  int told = 0;
  for (const QString& line : logged) told += line.section(QLatin1Char(' '), 1, 1).toInt();
  EXPECT_EQ(told, 20) << logged.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(logged.last().endsWith(QStringLiteral("(20 in all)"))) << logged.last().toStdString();
}

// The server hangs (every process of it stopped) with a row in hand: the
// driver waits as long as the server does, however long that is. When it
// answers after the row's minute the row is taken back, not written, and
// counted late with the rows that went late meanwhile while it was held;
// the camera's next row, given within its minute, is written. So no minute
// has two rows of one camera. The late rows are told from the thread that
// gave the next row (the database thread was held) and from the database
// thread, and neither holds the worker's lock while it logs.
TEST_F(DatabaseWorkerTest, ARowTheServerTakesOnlyAfterItsMinuteIsTakenBackAndCountedLate) {
  DatabaseWorker::Options options;
  options.rowLifetime = std::chrono::milliseconds(1500);
  DatabaseWorker worker(options);
  WorkerLog log(worker);
  ASSERT_TRUE(connect(worker, login()));
  worker.Insert(3, Row{1, 1, 1});
  ASSERT_TRUE(waitUntil([&] { return worker.counts().written == 1; }, 10000));

  server.freeze();
  worker.Insert(3, Row{2, 1, 1});  // in the server's hands when it stopped
  ASSERT_TRUE(waitUntil([&] { return worker.counts().waiting == 0; }));
  worker.Insert(4, Row{3, 1, 1});  // waits behind it, and goes late there
  QThread::msleep(2000);
  worker.Insert(3, Row{4, 1, 1});  // camera 3's next minute
  EXPECT_EQ(worker.counts().late, 1u);
  server.thaw();
  ASSERT_TRUE(waitUntil([&] { return worker.counts().written == 2; }, 20000));

  const auto n = worker.counts();
  EXPECT_EQ(n.late, 2u);
  EXPECT_EQ(n.failed, 0u);
  EXPECT_EQ(n.dropped, 0u);
  EXPECT_EQ(cameraRows(), "3|1 3|4");
  const QStringList logged = log.lines();
  EXPECT_EQ(log.loggedUnderTheLock(), 0) << logged.join(QLatin1Char('\n')).toStdString();
  ASSERT_FALSE(logged.isEmpty());
  EXPECT_TRUE(logged.last().endsWith(QStringLiteral("(2 in all)"))) << logged.last().toStdString();
}

// The server has the row once the INSERT is in; what comes back from the
// COMMIT decides how it counts. A commit answered only after the row's minute
// (held by a proxy, as a server stuck flushing its log holds it) has kept the
// row: it counts late, and the log says it was committed late. A commit cut
// off after the server kept the row leaves the outcome unknown: the row counts
// failed and is never sent again, so the table has it once. Either way the
// next row goes in as ever.
TEST_F(DatabaseWorkerTest, ARowIsCountedByWhatItsCommitAnswersAndNeverWrittenTwice) {
  const struct {
    const char* what;
    bool cut;  // else held past the row's minute
    unsigned long late;
    unsigned long failed;
  } cases[] = {{"answered after the minute", false, 1, 0},
               {"cut after the server kept it", true, 0, 1}};
  PgCommitProxy proxy(uint16_t(server.port()));
  ASSERT_NE(proxy.port(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(server.query(QStringLiteral("TRUNCATE TB_TEMPERATURE; SELECT 1")).isEmpty())
        << server.error().toStdString();
    DatabaseWorker::Options options;
    options.rowLifetime = std::chrono::milliseconds(1500);
    options.reconnectFirst = std::chrono::milliseconds(100);
    DatabaseWorker worker(options);
    WorkerLog log(worker);
    DatabaseWorker::Login l = login();
    l.port = QString::number(proxy.port());
    ASSERT_TRUE(connect(worker, l));
    worker.Insert(3, Row{1, 1, 1});
    ASSERT_TRUE(waitUntil([&] { return worker.counts().written == 1; }, 10000));

    const int commits = proxy.commits();
    if (c.cut)
      proxy.cutAfterNextCommit();
    else
      proxy.holdNextCommit(std::chrono::milliseconds(2500));
    // Each row is done with once it counts as written, late or failed.
    auto done = [&](unsigned long rows) {
      return waitUntil(
          [&] {
            const auto n = worker.counts();
            return n.written + n.late + n.failed == rows;
          },
          20000);
    };
    worker.Insert(4, Row{2, 1, 1});
    ASSERT_TRUE(done(2));
    worker.Insert(5, Row{3, 1, 1});
    ASSERT_TRUE(done(3));

    const auto n = worker.counts();
    EXPECT_GE(proxy.commits(), commits + 2);
    EXPECT_EQ(n.written, 3 - c.late - c.failed);
    EXPECT_EQ(n.late, c.late);
    EXPECT_EQ(n.committedLate, c.late);
    EXPECT_EQ(n.failed, c.failed);
    EXPECT_EQ(n.dropped, 0u);
    EXPECT_EQ(cameraRows(), "3|1 4|2 5|3");
    const QStringList logged = log.lines();
    EXPECT_EQ(log.loggedUnderTheLock(), 0);
    if (c.late) {
      ASSERT_EQ(logged.size(), 1);
      EXPECT_TRUE(logged[0].contains(QStringLiteral(": 0 dropped, 1 committed by the server only")))
          << logged[0].toStdString();
      EXPECT_TRUE(logged[0].endsWith(QStringLiteral("(1 in all)"))) << logged[0].toStdString();
    } else {
      EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
    }
  }
}

TEST_F(DatabaseWorkerTest, AFrozenServerHoldsOnlyTheDatabaseThread) {
  DatabaseWorker::Options options;
  options.maxQueuedRows = 10;
  auto worker = std::make_unique<DatabaseWorker>(options);
  ASSERT_TRUE(connect(*worker, login()));

  server.freeze();
  constexpr int kRows = 40;
  // The first row holds the thread in the server; the others queue behind it.
  worker->Insert(0, Row{});
  ASSERT_TRUE(waitUntil([&] { return worker->counts().waiting == 0; }));
  // If a call below waited for the server, it would return only after this
  // guard thaws it.
  std::atomic<bool> thawed{false};
  std::thread guard([&] {
    for (int i = 0; i < 200 && !thawed; ++i) QThread::msleep(50);
    if (!thawed.exchange(true)) server.thaw();
  });
  for (int i = 1; i < kRows; ++i) worker->Insert(i, Row{float(i), 1, 1});
  const auto queued = worker->counts();
  worker->Connect(login(), nullptr);
  const bool stoppedWhileFrozen = worker->Stop(std::chrono::milliseconds(100));
  const bool returnedWhileFrozen = !thawed.exchange(true);
  if (returnedWhileFrozen) server.thaw();
  guard.join();
  EXPECT_TRUE(returnedWhileFrozen);
  EXPECT_FALSE(stoppedWhileFrozen);  // left to end once the server answers
  EXPECT_EQ(queued.waiting, options.maxQueuedRows);
  EXPECT_EQ(queued.dropped, kRows - 1 - options.maxQueuedRows);

  // Every row is accounted for: written, or dropped from the full queue and at the stop.
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto n = worker->counts();
        return n.written + n.failed + n.dropped == kRows;
      },
      20000));
  const auto n = worker->counts();
  EXPECT_EQ(n.written, 1u);  // the row in hand; the rest were dropped, first from the full queue
  EXPECT_EQ(n.dropped, unsigned(kRows - 1));
  EXPECT_EQ(n.failed, 0u);
  EXPECT_EQ(rowCount(), int(n.written));
  worker.reset();
}

TEST_F(DatabaseWorkerTest, ConnectsAskedWhileTheServerHangsCollapseIntoTheLast) {
  const QString user = QString::fromLatin1(PgServer::kUser);
  DatabaseWorker worker;
  ASSERT_TRUE(connect(worker, login()));
  server.freeze();
  // A row holds the thread in the server; the connects queue behind it.
  worker.Insert(0, Row{});
  ASSERT_TRUE(waitUntil([&] { return worker.counts().waiting == 0; }));
  std::atomic<int> outcomes[3] = {-1, -1, -1};
  for (int k = 0; k < 3; ++k) {
    // Only the last login is the right one.
    DatabaseWorker::Login l =
        login(user, k == 2 ? QString::fromLatin1(PgServer::kPassword) : QStringLiteral("wrong"));
    worker.Connect(std::move(l), [&outcomes, k](bool ok) { outcomes[k] = ok ? 1 : 0; });
  }
  server.thaw();
  ASSERT_TRUE(waitUntil([&] { return outcomes[2] >= 0; }, 20000));
  // Jobs run in order: an earlier connect still queued would have run first.
  EXPECT_EQ(outcomes[0], -1);
  EXPECT_EQ(outcomes[1], -1);
  EXPECT_EQ(outcomes[2], 1);
  EXPECT_TRUE(waitUntil([&] { return server.sessionsOf(user) == 1; }, 10000))
      << server.sessionsOf(user);
  EXPECT_EQ(worker.counts().written, 1u);
}
