#include "links/CoilWriter.h"

#include <thread>

#include "links/CoilWriteFrame.h"

CoilWriter::CoilWriter(QObject* parent) : QObject(parent) {
  pause_.setSingleShot(true);
  pause_.setTimerType(Qt::PreciseTimer);
  pause_.setInterval(kPause);
  connect(&pause_, &QTimer::timeout, this, &CoilWriter::writeNext);
}

bool CoilWriter::take(QTcpSocket* connection) {
  if (!connection || connection->state() != QAbstractSocket::ConnectedState) return false;
  if (connection_ != connection) {
    waiting_.clear();
    pause_.stop();
    connection_ = connection;
  }
  return true;
}

void CoilWriter::switchOn(QTcpSocket* connection, int coil) {
  if (!take(connection)) return;
  waiting_.push_back({CoilWriteFrame(coil, true), false});
  if (!pause_.isActive()) writeNext();
}

void CoilWriter::switchAllOff(QTcpSocket* connection) {
  if (!take(connection)) return;
  for (int c = 0; c < kPlcCoilCount; ++c) waiting_.push_back({CoilWriteFrame(c, false), true});
  if (!pause_.isActive()) writeNext();
}

void CoilWriter::writeNext() {
  while (!waiting_.empty()) {
    const Frame frame = std::move(waiting_.front());
    waiting_.pop_front();
    // A connection gone or lost meanwhile: the rest is for nobody. A new
    // connection starts with its own all-off.
    if (!connection_ || connection_->state() != QAbstractSocket::ConnectedState) {
      waiting_.clear();
      return;
    }
    connection_->write(frame.bytes);
    connection_->flush();
    if (frame.pauseAfter) {
      pause_.start();
      return;
    }
  }
}

void CoilWriter::flushNow() {
  for (;;) {
    if (pause_.isActive()) {
      pause_.stop();
      std::this_thread::sleep_for(kPause);
    }
    if (waiting_.empty()) return;
    writeNext();
  }
}

void CoilWriter::discard() {
  pause_.stop();
  waiting_.clear();
}
