#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "app/RecordTree.h"
#include "platform/WorkerThread.h"

// The information panel's folder work on a thread of its own: the walks of
// the record tree take seconds over months of history, and the window thread
// must keep turning meanwhile. Jobs run one after another; today's folders
// jump the queue, even between the folders of a walk in progress, so the
// recorders never wait for a walk to get their new day. Results go back to
// the user-interface thread as queued invocations on `ui`; a job never touches
// a widget itself. stop() (and the destructor) abandons a walk between folders
// and drops the jobs not begun.
class RecordHousekeeper {
 public:
  // A job gets the walk's keep-going test, to pass to the record tree calls.
  using Job = std::function<void(const recordtree::KeepGoing& keepGoing)>;
  // Runs on the user-interface thread with the date whose folders now exist.
  using FoldersReady = std::function<void(const QString& date)>;

  explicit RecordHousekeeper(QObject* ui);
  ~RecordHousekeeper();
  RecordHousekeeper(const RecordHousekeeper&) = delete;
  RecordHousekeeper& operator=(const RecordHousekeeper&) = delete;

  // Creates the root and the day's folders for every camera before any other
  // job, then hands the date to `ready`. A later call before the worker took
  // the earlier one replaces it.
  void createDayFolders(const QString& root, const QString& date, FoldersReady ready);
  // After the jobs handed before it.
  void run(Job job);
  void stop();

  // Nothing waiting and nothing running (the results may still be on their
  // way to the user-interface thread).
  bool idle() const;

 private:
  struct DayFolders {
    QString root;
    QString date;
    FoldersReady ready;
  };

  void pass();
  void serveDayFolders();

  QObject* ui_;
  mutable std::mutex lock_;
  std::optional<DayFolders> day_;
  std::deque<Job> jobs_;
  int running_ = 0;  // jobs and day folders taken but not finished
  WorkerThread worker_;
};
