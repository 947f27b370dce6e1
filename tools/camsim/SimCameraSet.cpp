/*
 * Builds a run of simulated cameras from one config, each given a reference to the same pacer.
 * start() then goes through them in order, giving up at the first that fails, and totals() adds up
 * their counters.
 */
#include "camsim/SimCameraSet.h"

SimCameraSet::SimCameraSet(const SimCameraSetConfig& config) : pacer_(config.tickMs) {
  for (int k = 0; k < config.count; ++k) {
    SimCameraConfig c;
    c.address = config.address;
    c.port = static_cast<quint16>(config.basePort + k);
    c.type =
        config.types.isEmpty() ? SimCameraType::T160x120 : config.types[k % config.types.size()];
    c.framesPerSecond = config.framesPerSecond;
    // The test for zero comes first because k % 0 is undefined. With dualEvery 3, cameras 0, 3 and
    // 6 are dual.
    c.dual = config.dualEvery > 0 && k % config.dualEvery == 0;
    cameras_.push_back(std::make_unique<SimCamera>(c, pacer_));
  }
}

bool SimCameraSet::start(QString* error) {
  for (auto& camera : cameras_) {
    if (camera->start()) continue;
    if (error) {
      *error = QStringLiteral("camera on %1 port %2: %3")
                   .arg(camera->config().address.toString())
                   .arg(camera->config().port)
                   .arg(camera->errorString());
    }
    return false;
  }
  return true;
}

SimCounters SimCameraSet::totals() const {
  SimCounters sum;
  for (const auto& camera : cameras_) sum += camera->counters();
  return sum;
}
