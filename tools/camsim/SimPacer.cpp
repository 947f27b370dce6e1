/*
 * Drives the streaming cameras from one repeating timer. tick() reads the clock once and hands
 * that same time to each registered camera. The list holds plain pointers, so a camera must be
 * removed before it is destroyed.
 */
#include "camsim/SimPacer.h"

#include "camsim/SimCamera.h"

#include <algorithm>

SimPacer::SimPacer(int tickMs, QObject* parent) : QObject(parent) {
  clock_.start();
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(tickMs);
  connect(&timer_, &QTimer::timeout, this, &SimPacer::tick);
}

void SimPacer::add(SimCamera* camera) {
  // A second entry would have the camera paced twice in each tick.
  if (std::find(cameras_.begin(), cameras_.end(), camera) != cameras_.end()) return;
  cameras_.push_back(camera);
  if (!timer_.isActive()) timer_.start();
}

void SimPacer::remove(SimCamera* camera) {
  cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), camera), cameras_.end());
  if (cameras_.empty()) timer_.stop();
}

void SimPacer::tick() {
  const qint64 now = nowNs();
  for (SimCamera* camera : cameras_) camera->pace(now);
}
