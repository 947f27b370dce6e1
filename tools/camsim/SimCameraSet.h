#pragma once

#include "camsim/SimCamera.h"
#include "camsim/SimPacer.h"

#include <QHostAddress>
#include <QList>
#include <memory>
#include <vector>

struct SimCameraSetConfig {
  QHostAddress address{QStringLiteral("127.0.0.2")};
  quint16 basePort = 5000;  // camera k uses port basePort + k
  int count = 1;
  // Camera k is of types[k % types.size()].
  QList<SimCameraType> types{SimCameraType::T160x120};
  double framesPerSecond = 15.0;
  int dualEvery = 0;  // camera k is dual when k % dualEvery == 0; 0: none
  int tickMs = 2;
};

// N stand-in cameras on one address and consecutive ports, sharing one pacer.
// Lives on the thread that makes it, which must run an event loop.
class SimCameraSet {
 public:
  explicit SimCameraSet(const SimCameraSetConfig& config);

  // Binds every camera; on the first failure returns false with a message.
  bool start(QString* error = nullptr);

  int size() const { return static_cast<int>(cameras_.size()); }
  SimCamera& camera(int k) { return *cameras_[static_cast<std::size_t>(k)]; }
  SimPacer& pacer() { return pacer_; }
  SimCounters totals() const;

 private:
  SimPacer pacer_;
  std::vector<std::unique_ptr<SimCamera>> cameras_;
};
