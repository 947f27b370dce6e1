/*
 * Wraps the delivery of events with a clock and keeps the total time, the longest time and the
 * counts of long events since the last reset. A depth counter lets only the outermost event be
 * timed, so nested ones are not added twice. The figures are plain members without a lock, so they
 * must be read on the thread that writes them.
 */
#include "TimedApplication.h"

#include <QThread>
#include <algorithm>

TimedApplication::TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {
  clock_.start();
  resetTimes();
}

bool TimedApplication::notify(QObject* receiver, QEvent* event) {
  // Other threads' events (their own loops) are not the window thread's,
  // and nothing here may be touched from them.
  if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
  if (depth_ > 0) {
    ++depth_;
    const bool handled = QApplication::notify(receiver, event);
    --depth_;
    return handled;
  }
  ++depth_;
  const qint64 begin = clock_.nsecsElapsed();
  const bool handled = QApplication::notify(receiver, event);
  const qint64 took = clock_.nsecsElapsed() - begin;
  --depth_;
  handlingNs_ += took;
  longestNs_ = std::max(longestNs_, took);
  if (took > 16'000'000) ++over16_;
  if (took > 50'000'000) ++over50_;
  return handled;
}

void TimedApplication::resetTimes() {
  resetNs_ = clock_.nsecsElapsed();
  handlingNs_ = longestNs_ = 0;
  over16_ = over50_ = 0;
}

double TimedApplication::handlingShare() const {
  const qint64 span = clock_.nsecsElapsed() - resetNs_;
  return span > 0 ? static_cast<double>(handlingNs_) / static_cast<double>(span) : 0.0;
}

// Two limits are kept: 50 or more gives the count over 50 ms, a smaller value the count over 16
// ms.
uint64_t TimedApplication::eventsOver(int ms) const { return ms >= 50 ? over50_ : over16_; }
