/*
 * Takes folder work from callers and does it on one worker thread. lock_ guards the single day
 * request, the job queue and the running count. pass() drains them, serving the day request before
 * each job and again whenever a walk calls its keep-going test.
 */
#include "app/RecordHousekeeper.h"

#include "platform/UiHandoff.h"

RecordHousekeeper::RecordHousekeeper(QObject* ui) : ui_(ui) {
  worker_.start("housekeeping", [this] { pass(); });
}

RecordHousekeeper::~RecordHousekeeper() { stop(); }

void RecordHousekeeper::createDayFolders(const QString& root, const QString& date,
                                         FoldersReady ready) {
  {
    std::lock_guard hold(lock_);
    day_ = DayFolders{root, date, std::move(ready)};
  }
  worker_.wake();
}

void RecordHousekeeper::run(Job job) {
  {
    std::lock_guard hold(lock_);
    jobs_.push_back(std::move(job));
  }
  worker_.wake();
}

void RecordHousekeeper::stop() {
  // Called before lock_ is taken, as the worker needs that lock to finish its step.
  worker_.stop();
  std::lock_guard hold(lock_);
  day_.reset();
  jobs_.clear();
  running_ = 0;
}

bool RecordHousekeeper::idle() const {
  std::lock_guard hold(lock_);
  return !day_ && jobs_.empty() && running_ == 0;
}

void RecordHousekeeper::serveDayFolders() {
  std::optional<DayFolders> day;
  {
    std::lock_guard hold(lock_);
    if (!day_) return;
    day.swap(day_);
    // A count, not a flag: a day served from inside a job takes it from 1 to 2 and back, so idle()
    // stays false until the job ends.
    ++running_;
  }
  recordtree::CreateRecordFolders(day->root, day->date);
  postToUi(ui_, [ready = std::move(day->ready), date = day->date] { ready(date); });
  std::lock_guard hold(lock_);
  --running_;
}

void RecordHousekeeper::pass() {
  // Between folders a walk hands over to a new day's folders, and gives up
  // once the worker is told to stop.
  const recordtree::KeepGoing keepGoing = [this] {
    if (!worker_.running()) return false;
    serveDayFolders();
    return true;
  };
  while (worker_.running()) {
    serveDayFolders();
    Job job;
    {
      std::lock_guard hold(lock_);
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      ++running_;
    }
    try {
      // Runs with lock_ released: keepGoing locks it again through serveDayFolders(), and
      // std::mutex is not recursive.
      job(keepGoing);
    } catch (...) {
      // A failed job is dropped; the folder work ignores failures anyway.
    }
    std::lock_guard hold(lock_);
    --running_;
  }
}
