#include "links/DatabaseWorker.h"

#include <pthread.h>

#include <QDebug>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "links/OdbcConnectionString.h"
#include "links/TemperatureSession.h"
#include "platform/SecretBox.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRetryPause = std::chrono::milliseconds(2);
// A row that breaks this many fresh connections is the row's fault, not the
// server's: it is given up so that it cannot hold the queue for ever.
constexpr int kMostBrokenConnections = 3;
// Late rows are logged as they go, then at most this often, with their number.
constexpr auto kLateLogPeriod = std::chrono::minutes(1);

struct Job {
  bool connect = false;
  DatabaseWorker::Login login;  // connect
  DatabaseWorker::ConnectDone done;
  int camera = 0;  // insert
  AlarmOutputs::RoiTemperatures values{};
  Clock::time_point due{};  // not tried after this
  int brokenConnections = 0;
};

}  // namespace

// What the thread and the owner share. The thread holds it too, so a thread
// left behind by Stop never reaches into a destroyed owner.
struct DatabaseWorker::Shared {
  explicit Shared(Options o) : options(o), backoff_(o.reconnectFirst) {}

  const Options options;
  std::mutex lock;
  std::condition_variable wake;      // a job, or stop
  std::condition_variable finished;  // the thread has closed up
  std::deque<Job> jobs;
  size_t queuedRows = 0;
  bool stopping = false;
  bool done = false;
  Counts counts;

  void run();
  // Under the lock: rows past their lifetime leave the queue. The queue holds
  // the rows in the order given (a row put back goes first, and it is the
  // oldest), so the late ones are the first rows in it. Returns the line
  // that tells of them when one is due (lateNote).
  QString dropLateRows(Clock::time_point now);
  // Under the lock: `late` more rows went late; `committed` of them are in
  // the table all the same, committed only after their lifetime.
  void countLate(unsigned long late, unsigned long committed = 0);
  // Under the lock: the line that tells of the late rows not told yet, when
  // one is due (the first as rows go late, then one a minute) or `now` is
  // the time to tell them all; empty otherwise. It is logged (log) once the
  // lock is let go: a log may block (a full pipe, a stalled journal) or run
  // code that needs this lock, and neither may hold the thread that asks.
  QString lateNote(Clock::time_point now, bool tellAll = false);
  static void log(const QString& line);

 private:
  // Thread-only state.
  TemperatureSession session_;
  Login login_;
  bool haveLogin_ = false;
  bool linked_ = false;  // the last Connect succeeded: a broken connection is reopened
  bool wroteSinceOpen_ = false;
  std::chrono::milliseconds backoff_;
  Clock::time_point nextOpen_{};
  // Under the lock.
  unsigned long lateNotLogged_ = 0;
  unsigned long committedLateNotLogged_ = 0;
  Clock::time_point nextLateLog_{};

  enum class Next { kStop, kConnect, kRow, kFail, kReopen };
  Next next(std::unique_lock<std::mutex>& hold, Job& job);
  bool open();
  void connect(Job& job);
  void reopen();
  void backOff();
  void dropConnection();
  void insert(Job job);
  void requeue(Job job);
  void count(unsigned long Counts::*which) {
    std::lock_guard<std::mutex> hold(lock);
    ++(counts.*which);
  }
};

bool DatabaseWorker::Shared::open() {
  wroteSinceOpen_ = false;
  bool revealed = false;
  QString password = secret::reveal(login_.storedPassword, login_.keyFile, &revealed);
  if (!revealed) {
    session_.Close();
    return false;
  }
  QString text =
      OdbcConnectionString(login_.driver, login_.server, login_.port, login_.user, password);
  secret::wipe(password);
  return session_.Open(text, options.timeoutSeconds);
}

// Under the lock: what the thread does next, with its job taken out of the
// queue. Waits while there is nothing to do, and while rows wait for the
// next try to reopen the connection.
DatabaseWorker::Shared::Next DatabaseWorker::Shared::next(std::unique_lock<std::mutex>& hold,
                                                          Job& job) {
  for (;;) {
    if (stopping) return Next::kStop;
    if (const QString note = dropLateRows(Clock::now()); !note.isEmpty()) {
      hold.unlock();
      log(note);
      hold.lock();
      continue;
    }
    if (jobs.empty()) {
      wake.wait(hold);
      continue;
    }
    const bool reopening = linked_ && !session_.isOpen();
    // A Link asked while rows wait for the server opens the connection they
    // wait for; it need not wait its turn behind them.
    auto connectJob = jobs.begin();
    if (reopening)
      while (connectJob != jobs.end() && !connectJob->connect) ++connectJob;
    if (connectJob != jobs.end() && connectJob->connect) {
      job = std::move(*connectJob);
      jobs.erase(connectJob);
      return Next::kConnect;
    }
    if (reopening && Clock::now() < nextOpen_) {
      // Rows that go late meanwhile are counted when they do.
      Clock::time_point until = nextOpen_;
      for (const Job& waiting : jobs)
        if (!waiting.connect) {
          until = std::min(until, waiting.due);
          break;
        }
      wake.wait_until(hold, until);
      continue;
    }
    if (reopening) return Next::kReopen;
    job = std::move(jobs.front());
    jobs.pop_front();
    --queuedRows;
    return session_.isOpen() ? Next::kRow : Next::kFail;
  }
}

QString DatabaseWorker::Shared::dropLateRows(Clock::time_point now) {
  unsigned long late = 0;
  for (auto it = jobs.begin(); it != jobs.end();) {
    if (it->connect) {
      ++it;
      continue;
    }
    if (it->due > now) break;
    it = jobs.erase(it);
    --queuedRows;
    ++late;
  }
  countLate(late);
  return lateNote(now);
}

void DatabaseWorker::Shared::countLate(unsigned long late, unsigned long committed) {
  counts.late += late;
  counts.committedLate += committed;
  lateNotLogged_ += late;
  committedLateNotLogged_ += committed;
}

QString DatabaseWorker::Shared::lateNote(Clock::time_point now, bool tellAll) {
  if (lateNotLogged_ == 0 || (!tellAll && now < nextLateLog_)) return QString();
  const auto lifetimeSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(options.rowLifetime).count();
  // A row the server committed late is in the table, dated by the server
  // after its minute: the line says so rather than that it was dropped.
  const QString line =
      committedLateNotLogged_ == 0
          ? QStringLiteral(
                "database: %1 rows could not be written within %2 s of being given and were "
                "dropped (%3 in all)")
                .arg(lateNotLogged_)
                .arg(lifetimeSeconds)
                .arg(counts.late)
          : QStringLiteral(
                "database: %1 rows were not written within %2 s of being given: %3 dropped, %4 "
                "committed by the server only after that and dated late (%5 in all)")
                .arg(lateNotLogged_)
                .arg(lifetimeSeconds)
                .arg(lateNotLogged_ - committedLateNotLogged_)
                .arg(committedLateNotLogged_)
                .arg(counts.late);
  lateNotLogged_ = 0;
  committedLateNotLogged_ = 0;
  nextLateLog_ = now + kLateLogPeriod;
  return line;
}

void DatabaseWorker::Shared::log(const QString& line) {
  if (!line.isEmpty()) qWarning().noquote() << line;
}

void DatabaseWorker::Shared::connect(Job& job) {
  session_.Close();
  secret::wipe(login_.storedPassword);
  login_ = std::move(job.login);
  haveLogin_ = true;
  linked_ = open();
  backoff_ = options.reconnectFirst;
  nextOpen_ = Clock::now();
  // Under the lock: once Stop has marked the end, no outcome reaches an
  // owner that may be gone.
  std::lock_guard<std::mutex> hold(lock);
  if (job.done && !stopping) job.done(linked_);
}

void DatabaseWorker::Shared::reopen() {
  if (!open()) backOff();
}

void DatabaseWorker::Shared::backOff() {
  // An unreachable server is asked again later, less often the longer it
  // stays away, so that a restarted one is found within a few seconds and a
  // dead one costs a connect a minute.
  nextOpen_ = Clock::now() + backoff_;
  backoff_ = std::min(backoff_ * 2, options.reconnectMost);
}

void DatabaseWorker::Shared::dropConnection() {
  // A connection that had carried rows is reopened at once (a restarted
  // server is back already); one that broke before its first row counts as
  // a failed open, so a server that takes logins and breaks every connection
  // is not asked in a loop.
  session_.Close();
  if (wroteSinceOpen_) {
    backoff_ = options.reconnectFirst;
    nextOpen_ = Clock::now();
  } else {
    backOff();
  }
}

void DatabaseWorker::Shared::insert(Job job) {
  using Outcome = TemperatureSession::Outcome;
  // The server dates the row when it commits it: past the row's minute it is
  // taken back instead, also when the server held it all that time. A
  // commit that the server answers late has kept the row: it is in the
  // table, and counted late.
  Outcome outcome = session_.Insert(job.camera, job.values, job.due);
  if (outcome == Outcome::kRefused) {
    std::this_thread::sleep_for(kRetryPause);
    outcome = session_.Insert(job.camera, job.values, job.due);
  }
  const bool late = outcome == Outcome::kTooLate || outcome == Outcome::kCommittedLate;
  if (outcome == Outcome::kWritten || late) {
    QString note;
    {
      std::lock_guard<std::mutex> hold(lock);
      if (late) countLate(1, outcome == Outcome::kCommittedLate ? 1 : 0);
      // Rows flow again: the rest of the outage's late rows are told now.
      note = lateNote(Clock::now(), outcome == Outcome::kWritten);
    }
    log(note);
    if (outcome != Outcome::kTooLate) wroteSinceOpen_ = true;
    if (late) return;
  }
  if (outcome == Outcome::kNotLinked) {
    // The connection broke under the row before its commit, so the server
    // has not kept it: it waits for the next connection, first in line.
    dropConnection();
    if (++job.brokenConnections < kMostBrokenConnections) return requeue(std::move(job));
  }
  if (outcome == Outcome::kCommitUnknown) {
    // The server may have kept the row: sent again, it could be in the table
    // twice. It counts as failed, and the connection is taken as broken, as
    // for any failure that tells nothing.
    dropConnection();
  }
  // A written row is counted once its line is out: whoever sees it counted
  // sees what was told before it.
  count(outcome == Outcome::kWritten ? &Counts::written : &Counts::failed);
}

void DatabaseWorker::Shared::requeue(Job job) {
  std::lock_guard<std::mutex> hold(lock);
  // A full queue loses its oldest row, which this one is.
  if (queuedRows >= options.maxQueuedRows) {
    ++counts.dropped;
    return;
  }
  jobs.push_front(std::move(job));
  ++queuedRows;
}

void DatabaseWorker::Shared::run() {
  for (;;) {
    Job job;
    Next what;
    {
      std::unique_lock<std::mutex> hold(lock);
      what = next(hold, job);
    }
    if (what == Next::kStop) break;
    switch (what) {
      case Next::kConnect:
        connect(job);
        break;
      case Next::kReopen:
        reopen();
        break;
      case Next::kRow:
        insert(std::move(job));
        break;
      default:
        count(&Counts::failed);
        break;
    }
  }
  session_.Close();
  secret::wipe(login_.storedPassword);
  std::unique_lock<std::mutex> hold(lock);
  const QString note = lateNote(Clock::now(), true);
  hold.unlock();
  log(note);
  hold.lock();
  counts.dropped += queuedRows;
  jobs.clear();
  queuedRows = 0;
  done = true;
  finished.notify_all();
}

DatabaseWorker::DatabaseWorker() : DatabaseWorker(Options{}) {}

DatabaseWorker::DatabaseWorker(Options options) : shared_(std::make_shared<Shared>(options)) {
  std::thread thread([shared = shared_] {
    pthread_setname_np(pthread_self(), "database");
    try {
      shared->run();
    } catch (...) {
      // Nothing leaves the thread; the owner sees it finished.
      std::lock_guard<std::mutex> hold(shared->lock);
      shared->done = true;
      shared->finished.notify_all();
    }
  });
  thread.detach();
}

DatabaseWorker::~DatabaseWorker() {
  if (!waited_) Stop();
}

QString DatabaseWorker::DriverName() {
  const QString name = qEnvironmentVariable("YRALUMET_ODBC_DRIVER");
  return name.isEmpty() ? QStringLiteral("FreeTDS") : name;
}

void DatabaseWorker::Connect(Login login, ConnectDone done) {
  Job job;
  job.connect = true;
  job.login = std::move(login);
  job.done = std::move(done);
  std::lock_guard<std::mutex> hold(shared_->lock);
  if (shared_->stopping) return;
  // A connect still waiting its turn is replaced: while the server is slow,
  // each Link would queue one more reconnect, all run once it answers.
  for (Job& waiting : shared_->jobs) {
    if (!waiting.connect) continue;
    secret::wipe(waiting.login.storedPassword);
    waiting = std::move(job);
    return;
  }
  shared_->jobs.push_back(std::move(job));
  shared_->wake.notify_one();
}

void DatabaseWorker::Insert(int cameraIndex, const AlarmOutputs::RoiTemperatures& values) {
  Job job;
  job.camera = cameraIndex;
  job.values = values;
  const Clock::time_point now = Clock::now();
  job.due = now + shared_->options.rowLifetime;
  std::unique_lock<std::mutex> hold(shared_->lock);
  if (shared_->stopping) return;
  // Counted as they go late even while the server holds the thread.
  const QString note = shared_->dropLateRows(now);
  auto& jobs = shared_->jobs;
  if (shared_->queuedRows >= shared_->options.maxQueuedRows) {
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
      if (it->connect) continue;
      jobs.erase(it);
      --shared_->queuedRows;
      ++shared_->counts.dropped;
      break;
    }
  }
  jobs.push_back(std::move(job));
  ++shared_->queuedRows;
  shared_->wake.notify_one();
  hold.unlock();
  Shared::log(note);
}

void DatabaseWorker::RequestStop() {
  std::lock_guard<std::mutex> hold(shared_->lock);
  shared_->stopping = true;
  shared_->wake.notify_all();
}

bool DatabaseWorker::Stop(std::chrono::milliseconds wait) {
  RequestStop();
  waited_ = true;
  std::unique_lock<std::mutex> hold(shared_->lock);
  return shared_->finished.wait_for(hold, wait, [this] { return shared_->done; });
}

DatabaseWorker::Counts DatabaseWorker::counts() const {
  std::lock_guard<std::mutex> hold(shared_->lock);
  Counts n = shared_->counts;
  n.waiting = shared_->queuedRows;
  return n;
}
