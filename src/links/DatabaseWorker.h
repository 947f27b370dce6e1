#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "camera/AlarmOutputs.h"

// The database link's connection to the SQL server: opens the IRDB catalog
// through ODBC (Qt's QODBC driver) and inserts TB_TEMPERATURE rows, on one
// thread of its own ("database"), so that a slow, refusing or hung server
// never holds the thread that asks. Every public call returns at once and may
// be made from any one thread.
//
// Jobs run in the order given. A row belongs to the minute it was given in:
// the table has no time column, so the server's clock dates it, and a row
// written later would be history under the wrong time. A row not tried within
// `rowLifetime` of being given is therefore dropped (counted as late, and
// logged at most once a minute with the number), never written late; so is a
// row whose insert the server answers only after that time (it is committed
// only within it, and rolled back otherwise). A server that answers the
// commit itself only after that time has kept the row: it is counted late
// too, and the log says it was committed late. A commit that fails leaves it
// open whether the server kept the row: that row is counted as failed and
// never sent again, so that no minute gets it twice. Nothing is logged while
// the worker's lock is held. Rows wait in a bounded queue meanwhile: when it
// is full, the oldest row goes (counted as dropped). A row the server refuses
// for itself (a constraint, a permission, a value too wide) is tried once more
// 2 ms later, then counted as failed, and the connection stays. When the
// connection itself fails (SQLSTATE class 08, or a time-out) before the
// commit, it is closed and the row goes back to the head of the queue: the
// thread opens the connection again, at once and then after a back-off that
// starts at `reconnectFirst` and doubles up to `reconnectMost`, and the rows
// still within their lifetime go on in order once it is open. A row that
// breaks three fresh connections in a row is given up (failed). Rows given
// while no connection was ever asked for, or after the last Connect failed,
// fail at once: that link waits for the next Connect.
class DatabaseWorker {
 public:
  // Where and as whom to connect. `storedPassword` is the password as the
  // settings file keeps it (protected, or clear text from an older file); it
  // is opened with `keyFile` inside each connect and lives in the clear only
  // for that call.
  struct Login {
    QString driver;  // ODBC driver name (DriverName())
    QString server;
    QString port;
    QString user;
    QString storedPassword;
    QString keyFile;
  };
  struct Options {
    std::chrono::milliseconds reconnectFirst{2000};
    // At most half a row's lifetime, so that every row's minute holds a try.
    std::chrono::milliseconds reconnectMost{30000};
    std::chrono::milliseconds rowLifetime{60000};
    int timeoutSeconds = 5;           // login, connection and query time-outs the driver keeps
    size_t maxQueuedRows = 200 * 10;  // far more than a minute of 200 cameras with their alarms
  };
  // Runs on the database thread with the outcome of one Connect.
  using ConnectDone = std::function<void(bool connected)>;

  struct Counts {
    unsigned long written = 0;
    unsigned long failed = 0;         // tried and refused, a commit that failed, or no connection
    unsigned long dropped = 0;        // never tried: pushed out of a full queue, or left at Stop
    unsigned long late = 0;           // not written within their lifetime, so not written at all,
                                      // or committed by the server only after it
    unsigned long committedLate = 0;  // of the late ones, those the server committed late
    unsigned long waiting = 0;        // in the queue now
  };

  DatabaseWorker();
  explicit DatabaseWorker(Options options);
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;
  // Stop(kStopWait), unless a Stop has waited already.
  ~DatabaseWorker();

  static constexpr std::chrono::milliseconds kStopWait{2000};

  // The ODBC driver: YRALUMET_ODBC_DRIVER when set, else "FreeTDS".
  static QString DriverName();

  // Closes the connection there is, then opens a new one; `done` gets the
  // outcome (it may be null), never after Stop has begun. It runs under the
  // worker's lock: it hands the outcome on and returns, calling nothing here.
  // A connect still waiting in the queue is replaced by this one, in its
  // place; its `done` is never called.
  void Connect(Login login, ConnectDone done);
  void Insert(int cameraIndex, const AlarmOutputs::RoiTemperatures& values);
  // Ends the thread: the job in hand finishes, queued rows are dropped, the
  // connection is closed. RequestStop asks for it and returns at once; Stop
  // asks and then waits at most `wait`, and returns false when the thread was
  // still held by the server then, in which case it is left to end by itself
  // (it touches nothing of this object). Rows and connects given after either
  // are ignored.
  void RequestStop();
  bool Stop(std::chrono::milliseconds wait = kStopWait);

  Counts counts() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  bool waited_ = false;
};
