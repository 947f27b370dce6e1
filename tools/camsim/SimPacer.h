#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <vector>

class SimCamera;

// One precise timer for every streaming camera of a thread: each tick asks the
// cameras to send what is due by now, so 200 cameras cost one timer, not 200.
// Cameras add themselves when they start streaming and remove themselves when
// they stop or die; the timer runs only while some camera streams.
class SimPacer : public QObject {
  Q_OBJECT
 public:
  explicit SimPacer(int tickMs = 2, QObject* parent = nullptr);

  void add(SimCamera* camera);
  void remove(SimCamera* camera);
  // Nanoseconds on the pacer's monotonic clock.
  qint64 nowNs() const { return clock_.nsecsElapsed(); }

 private:
  void tick();

  QTimer timer_;
  QElapsedTimer clock_;
  std::vector<SimCamera*> cameras_;
};
