/*
 * Measures the gap between successive timer timeouts and keeps the largest excess over the period.
 * start() must come before reset(), which reads the running clock.
 */
#include "UiStallProbe.h"

#include <algorithm>

UiStallProbe::UiStallProbe() {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kPeriodMs);
  connect(&timer_, &QTimer::timeout, this, &UiStallProbe::onTimeout);
}

void UiStallProbe::start() {
  clock_.start();
  lastNs_ = 0;
  timer_.start();
}

void UiStallProbe::reset() {
  maxLateNs_ = 0;
  over10_ = 0;
  over50_ = 0;
  lastNs_ = clock_.nsecsElapsed();
  resetNs_ = lastNs_;
  maxAtNs_ = lastNs_;
}

void UiStallProbe::onTimeout() {
  const qint64 now = clock_.nsecsElapsed();
  // A timeout 17 ms after the last one is 12 ms late and counts in over10_ only.
  const qint64 late = now - lastNs_ - qint64{kPeriodMs} * 1000000;
  if (late > maxLateNs_) {
    maxLateNs_ = late;
    maxAtNs_ = lastNs_;
  }
  lastNs_ = now;
  if (late > 10000000) ++over10_;
  if (late > 50000000) ++over50_;
}
