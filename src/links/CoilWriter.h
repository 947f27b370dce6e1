#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <deque>

// Writes coil frames to the PLC connection in the order they are asked for.
// The module wants 2 ms after each frame of the all-off sequence before the
// next one: a precise timer keeps that pause, so the window thread never
// sleeps through it, and a frame asked for meanwhile waits its turn behind
// the sequence. User-interface thread.
class CoilWriter : public QObject {
 public:
  static constexpr std::chrono::milliseconds kPause{2};

  explicit CoilWriter(QObject* parent = nullptr);

  // The coil on, or coils 0 to kPlcCoilCount - 1 off, on `connection`.
  // Nothing while it is not connected; frames still waiting for another
  // connection are dropped.
  void switchOn(QTcpSocket* connection, int coil);
  void switchAllOff(QTcpSocket* connection);
  // Writes what waits at once, sleeping its pauses: for a connection about to
  // close, or a process about to end.
  void flushNow();
  // Drops what waits: for a connection given up on, which gets nothing more.
  void discard();
  bool waiting() const { return !waiting_.empty(); }

 private:
  struct Frame {
    QByteArray bytes;
    bool pauseAfter = false;
  };
  bool take(QTcpSocket* connection);
  void writeNext();

  QPointer<QTcpSocket> connection_;
  std::deque<Frame> waiting_;
  QTimer pause_;
};
