#pragma once

#include <QObject>

class QSocketNotifier;

// Turns a service stop (SIGTERM, SIGINT, SIGHUP) into a Qt signal on the
// user-interface thread, so that the program's own shutdown runs rather than
// the process simply ending with plant outputs on and recordings open. The
// signal handler only writes the signal's number into a pipe; the event loop
// reads it.
//
// One per process, made on the user-interface thread after the application
// object; the destructor puts the default handling back.
class StopSignals : public QObject {
  Q_OBJECT
 public:
  explicit StopSignals(QObject* parent = nullptr);
  ~StopSignals() override;

 signals:
  void stopRequested(int signalNumber);

 private:
  void readPipe();

  QSocketNotifier* notifier_ = nullptr;
};
