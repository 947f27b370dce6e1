#include "links/CoilWriter.h"

#include <thread>

#include "links/CoilWriteFrame.h"

CoilWriter::CoilWriter(QObject* parent) : QObject(parent) {
  pause_.setSingleShot(true);
  pause_.setTimerType(Qt::PreciseTimer);
  pause_.setInterval(kPause);
  connect(&pause_, &QTimer::timeout, this, &CoilWriter::writeNext);
}

CoilWriter::~CoilWriter() { discard(); }

bool CoilWriter::take(QTcpSocket* connection) {
  if (!connection || connection->state() != QAbstractSocket::ConnectedState) return false;
  if (connection_ != connection) {
    // The connection being closed gets the rest of its sequence first: its
    // module must not be left with the outputs half switched off.
    if (close_) flushNow();
    waiting_.clear();
    pause_.stop();
    midSequence_ = false;
    connection_ = connection;
  }
  return true;
}

void CoilWriter::switchOn(QTcpSocket* connection, int coil) {
  if (!take(connection)) return;
  waiting_.push_back({CoilWriteFrame(coil, true), false, false});
  if (!pause_.isActive()) writeNext();
}

void CoilWriter::switchAllOff(QTcpSocket* connection) {
  if (!take(connection)) return;
  for (int c = 0; c < kPlcCoilCount; ++c)
    waiting_.push_back({CoilWriteFrame(c, false), true, c == kPlcCoilCount - 1});
  if (!pause_.isActive()) writeNext();
}

void CoilWriter::closeAfterSequence(QTcpSocket* connection, Close close) {
  // An earlier connection's waits no longer: as when another connection asks
  // for frames, its module gets the rest of its sequence first.
  if (close_) flushNow();
  close_ = std::move(close);
  if (connection_ != connection || !pause_.isActive()) {
    // Nothing of this connection waits (what does is another's, and goes).
    pause_.stop();
    waiting_.clear();
    midSequence_ = false;
    runClose(true);
    return;
  }
  // Under way: the rest of the sequence stays, what follows it goes. In the
  // pause after its last frame nothing of it is left.
  auto end = waiting_.begin();
  if (midSequence_) {
    while (end != waiting_.end() && !end->endsSequence) ++end;
    if (end != waiting_.end()) ++end;
  }
  waiting_.erase(end, waiting_.end());
}

void CoilWriter::writeNext() {
  bool allWritten = true;
  while (!waiting_.empty()) {
    const Frame frame = std::move(waiting_.front());
    waiting_.pop_front();
    // A connection gone or lost meanwhile: the rest is for nobody. A new
    // connection starts with its own all-off.
    if (!connection_ || connection_->state() != QAbstractSocket::ConnectedState) {
      waiting_.clear();
      midSequence_ = false;
      allWritten = false;
      break;
    }
    connection_->write(frame.bytes);
    connection_->flush();
    midSequence_ = frame.pauseAfter && !frame.endsSequence;
    if (frame.pauseAfter) {
      pause_.start();
      return;
    }
  }
  if (close_) runClose(allWritten);
}

void CoilWriter::flushNow() {
  for (;;) {
    if (pause_.isActive()) {
      pause_.stop();
      std::this_thread::sleep_for(kPause);
    }
    if (waiting_.empty()) break;
    writeNext();
  }
  if (close_) runClose(true);
}

void CoilWriter::discard() {
  const bool allWritten = waiting_.empty() && !midSequence_;
  pause_.stop();
  waiting_.clear();
  midSequence_ = false;
  if (close_) runClose(allWritten);
}

void CoilWriter::runClose(bool allWritten) {
  // Taken out first: the close may ask this writer for frames again.
  const Close close = std::move(close_);
  close_ = nullptr;
  close(allWritten);
}
