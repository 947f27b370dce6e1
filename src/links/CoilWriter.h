#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>

// Writes coil frames to the PLC connection in the order they are asked for.
// The module wants 2 ms after each frame of the all-off sequence before the
// next one: a precise timer keeps that pause, so the window thread never
// sleeps through it, and a frame asked for meanwhile waits its turn behind
// the sequence. User-interface thread.
class CoilWriter : public QObject {
 public:
  static constexpr std::chrono::milliseconds kPause{2};

  explicit CoilWriter(QObject* parent = nullptr);
  // A connection still waiting for its close (closeAfterSequence) is closed.
  ~CoilWriter() override;

  // The coil on, or coils 0 to kPlcCoilCount - 1 off, on `connection`.
  // Nothing while it is not connected; frames still waiting for another
  // connection are dropped (a connection still finishing its sequence first
  // gets the rest of it at once, then its close).
  void switchOn(QTcpSocket* connection, int coil);
  void switchAllOff(QTcpSocket* connection);
  // Runs with whether every frame kept for its connection was written.
  using Close = std::function<void(bool allWritten)>;
  // For a connection that gets nothing more of its own (Unlink): an all-off
  // sequence already begun on it is one step and goes on to its end, its
  // pauses kept, and whatever was asked after it is dropped; then `close`
  // runs, at once when no sequence is under way. Later frames for another
  // connection, another close and flushNow end the wait early, the rest of
  // the sequence written at once; discard ends it without the rest.
  void closeAfterSequence(QTcpSocket* connection, Close close);
  // Writes what waits at once, sleeping its pauses, then runs a close that
  // waited for it: for a connection about to close, or a process about to end.
  void flushNow();
  // Drops what waits: for a connection given up on, which gets nothing more.
  // A close that waited for a sequence runs now, without the rest of it.
  void discard();

 private:
  struct Frame {
    QByteArray bytes;
    bool pauseAfter = false;
    bool endsSequence = false;
  };
  bool take(QTcpSocket* connection);
  void writeNext();
  void runClose(bool allWritten);

  QPointer<QTcpSocket> connection_;
  std::deque<Frame> waiting_;
  QTimer pause_;
  // A sequence has begun and its last frame is not written yet.
  bool midSequence_ = false;
  Close close_;  // closeAfterSequence's, once the sequence has ended
};
