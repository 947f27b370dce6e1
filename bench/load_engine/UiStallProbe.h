#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long the UI thread's event loop goes without turning: a 5 ms precise
// timer measures how late each of its own timeouts comes.
class UiStallProbe : public QObject {
 public:
  static constexpr int kPeriodMs = 5;

  UiStallProbe();
  void start();
  // Forgets the figures so far (the next phase starts from zero).
  void reset();

  double maxLatenessMs() const { return maxLateNs_ / 1e6; }
  // When the longest stall began, in ms since the last reset.
  double maxStallAtMs() const { return (maxAtNs_ - resetNs_) / 1e6; }
  long stallsOver10Ms() const { return over10_; }
  long stallsOver50Ms() const { return over50_; }

 private:
  void onTimeout();

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 lastNs_ = 0;
  qint64 maxLateNs_ = 0;
  qint64 maxAtNs_ = 0;
  qint64 resetNs_ = 0;
  long over10_ = 0;
  long over50_ = 0;
};
