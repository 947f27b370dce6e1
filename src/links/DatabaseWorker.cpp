#include "links/DatabaseWorker.h"

#include <pthread.h>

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

struct Job {
  bool connect = false;
  DatabaseWorker::Login login;  // connect
  DatabaseWorker::ConnectDone done;
  int camera = 0;  // insert
  AlarmOutputs::RoiTemperatures values{};
};

}  // namespace

// What the thread and the owner share. The thread holds it too, so a thread
// left behind by Stop never reaches into a destroyed owner.
struct DatabaseWorker::Shared {
  explicit Shared(Options o) : options(o) {}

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

 private:
  // Thread-only state.
  TemperatureSession session_;
  Login login_;
  bool haveLogin_ = false;
  Clock::time_point lastOpen_{};

  bool open();
  void insert(const Job& job);
  void count(unsigned long Counts::*which) {
    std::lock_guard<std::mutex> hold(lock);
    ++(counts.*which);
  }
};

bool DatabaseWorker::Shared::open() {
  lastOpen_ = Clock::now();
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

void DatabaseWorker::Shared::insert(const Job& job) {
  if (!session_.isOpen() && haveLogin_ && Clock::now() - lastOpen_ >= options.reopenSpacing) open();
  using Outcome = TemperatureSession::Outcome;
  Outcome outcome = session_.Insert(job.camera, job.values);
  if (outcome != Outcome::kWritten && session_.isOpen()) {
    std::this_thread::sleep_for(kRetryPause);
    outcome = session_.Insert(job.camera, job.values);
    // A connection that broke is closed: the next row after the spacing opens
    // a fresh one. A row the server refuses for itself (a constraint, a
    // permission, a value too wide) is given up alone; the other cameras'
    // rows go on over the same connection.
    if (outcome == Outcome::kNotLinked) session_.Close();
  }
  count(outcome == Outcome::kWritten ? &Counts::written : &Counts::failed);
}

void DatabaseWorker::Shared::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> hold(lock);
      wake.wait(hold, [this] { return stopping || !jobs.empty(); });
      if (stopping) break;
      job = std::move(jobs.front());
      jobs.pop_front();
      if (!job.connect) --queuedRows;
    }
    if (job.connect) {
      session_.Close();
      login_ = std::move(job.login);
      haveLogin_ = true;
      const bool ok = open();
      // Under the lock: once Stop has marked the end, no outcome reaches an
      // owner that may be gone.
      std::lock_guard<std::mutex> hold(lock);
      if (job.done && !stopping) job.done(ok);
    } else {
      insert(job);
    }
  }
  session_.Close();
  secret::wipe(login_.storedPassword);
  std::lock_guard<std::mutex> hold(lock);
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

DatabaseWorker::~DatabaseWorker() { Stop(); }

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
  std::lock_guard<std::mutex> hold(shared_->lock);
  if (shared_->stopping) return;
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
}

bool DatabaseWorker::Stop(std::chrono::milliseconds wait) {
  if (stopped_) return true;
  stopped_ = true;
  std::unique_lock<std::mutex> hold(shared_->lock);
  shared_->stopping = true;
  shared_->wake.notify_all();
  return shared_->finished.wait_for(hold, wait, [this] { return shared_->done; });
}

DatabaseWorker::Counts DatabaseWorker::counts() const {
  std::lock_guard<std::mutex> hold(shared_->lock);
  Counts n = shared_->counts;
  n.waiting = shared_->queuedRows;
  return n;
}
