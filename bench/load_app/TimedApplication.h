#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <cstdint>

// The application object of the load run: times every event the window
// thread handles at the outermost level (a timer, a socket notice, a posted
// call, a paint), so the run can tell how long the thread was held by one
// piece of work and how much of its time such work took. Events handled
// inside another (a nested loop, a direct send) count in the outer one.
class TimedApplication : public QApplication {
 public:
  TimedApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Forgets the figures so far (the next phase starts from zero).
  void resetTimes();
  double longestEventMs() const { return longestNs_ / 1e6; }
  // Time spent handling events since the reset, against the time passed.
  double handlingShare() const;
  uint64_t eventsOver(int ms) const;

 private:
  QElapsedTimer clock_;
  int depth_ = 0;
  qint64 resetNs_ = 0;
  qint64 handlingNs_ = 0;
  qint64 longestNs_ = 0;
  uint64_t over16_ = 0, over50_ = 0;
};
