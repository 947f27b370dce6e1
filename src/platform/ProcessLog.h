#pragma once

#include <QByteArrayView>
#include <chrono>

// The program's log: standard error through one LogWriter, Qt's own messages
// and the C++ error streams included, so that no thread that serves the
// plant or the windows ever waits on whoever reads standard error.
namespace processlog {

// At most this long is the exit held for the last lines (see install).
inline constexpr std::chrono::milliseconds kExitWait{1000};

// First thing in main, before the application object: every Qt message and
// every line written to std::cerr or std::clog from then on is queued for
// the writer. At exit() the lines are given kExitWait to come out. Once.
void install();
// A line of the program's own; dropped without install().
void line(QByteArrayView text);
// Waits at most `wait` for the lines logged so far to be written; at once
// without install(). Once one wait has run out without the reader taking a
// line, later ones do not wait at all: the exit is held for a blocked reader
// once.
bool flush(std::chrono::milliseconds wait);

}  // namespace processlog
