#pragma once

#include <QString>
#include <chrono>
#include <memory>

#include "camera/AlarmOutputs.h"

class QSqlQuery;

// One ODBC connection to the IRDB catalog with the TB_TEMPERATURE insert
// prepared on it. Not thread-safe: made, used and destroyed on the one thread
// that owns it (Qt SQL connections belong to their thread).
class TemperatureSession {
 public:
  TemperatureSession();
  ~TemperatureSession();
  TemperatureSession(const TemperatureSession&) = delete;
  TemperatureSession& operator=(const TemperatureSession&) = delete;

  // Closes what is open, then opens with `connectionString`, which it wipes
  // when done, and prepares the insert. The driver gives up after
  // `timeoutSeconds` on login, on a silent connection and on a query where it
  // can. False on any failure (nothing is left open).
  bool Open(QString& connectionString, int timeoutSeconds);
  void Close();
  bool isOpen() const { return query_ != nullptr; }

  enum class Outcome {
    kWritten,
    kRefused,        // the server refused this row (permission, constraint, value ...)
    kNotLinked,      // no connection, or it broke or timed out before the commit: not kept
    kTooLate,        // the server took it only after `commitBy`: taken back, not written
    kCommittedLate,  // the server answered the commit only after `commitBy`: kept, dated late
    kCommitUnknown   // the commit failed: the server may have kept the row or not
  };
  // One row, in a transaction of its own that is committed only while the
  // steady clock has not passed `commitBy`: a server that hangs with the row
  // in hand (the driver waits however long it takes) is rolled back when it
  // answers late, so the row never reaches the table after its time. A
  // server that hangs in the commit itself has the row already: it is
  // reported as committed late. Each value goes as its "%.1f" text gives;
  // one that is not a number goes as -100.0 (no result).
  Outcome Insert(int cameraIndex, const AlarmOutputs::RoiTemperatures& values,
                 std::chrono::steady_clock::time_point commitBy);

 private:
  QString name_;
  std::unique_ptr<QSqlQuery> query_;
};
