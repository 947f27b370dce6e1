#pragma once

#include <QElapsedTimer>
#include <QTcpSocket>
#include <algorithm>
#include <chrono>

// One TCP connection of the plant links: a Modbus client accepted by the
// server, the input-line device, or an outgoing connection to the PLC module,
// the Siemens controller or the checker device. Its notices reach the view on
// the user-interface thread, naming the link slot the socket fills (or none).
//
// No peer may hold that thread: what one notice can hand over is bounded by
// the socket's read buffer (the system keeps the rest, and a peer that sends
// faster than it is read is held back by TCP itself), and a reader that takes
// less than what waits asks for the rest on a later turn (ReadLater).
class CClientSock : public QTcpSocket {
  Q_OBJECT
 public:
  static constexpr int kNoSlot = -1;
  // Far more than any plant device sends between two turns of the event loop.
  static constexpr qint64 kReadBufferBytes = 16 * 1024;

  explicit CClientSock(QObject* parent = nullptr, int slot = kNoSlot);

  int slot() const { return slot_; }
  void setSlot(int slot) { slot_ = slot; }

  // Starts a non-blocking connect; the outcome is not watched (a device that
  // does not answer leaves the connection pending or closed, silently).
  void ConnectTo(const QString& address, quint16 port);
  // For a process that is stopping: a connect still being made is given
  // what is left of `wait`, counted from its start, to stand; the caller
  // blocks meanwhile. True when the connection stands. A name still being
  // looked up is not waited for: the lookup could not be cut short.
  bool StandWithin(std::chrono::milliseconds wait);

  // Closes so that what was written reaches the peer: the bytes go to the
  // kernel, the end of the stream follows them, and whatever the peer sent
  // that nobody read is dropped first, since a close over unread data resets
  // the connection and a reset can discard what the peer has not read yet.
  // When the kernel cannot take the last bytes (the peer has stopped
  // reading), they could never follow what waits before them: the
  // connection is abandoned instead. Never waits on the peer.
  void CloseAfterWrites();
  // For a connection whose owner is done with it and does not wait for its
  // end (Unlink): as CloseAfterWrites, what was written reaches the peer and
  // the end of the stream follows it, also when the peer reads it only
  // later, and bytes the kernel cannot take are abandoned instead. The
  // socket then stays, reading and dropping what the peer still sends (its
  // answers to the last frames), until the peer closes in turn or
  // kPeerCloseWait has passed, and deletes itself: closed over the peer's
  // answers, it would reset the connection, and a reset can discard what the
  // peer has not read yet.
  void FinishAfterWrites();
  static constexpr std::chrono::milliseconds kPeerCloseWait{30000};
  // Closes a connection given up on so that nothing more of it reaches the
  // peer: what the peer has not taken yet (this socket's buffer and the
  // kernel's) is discarded with a reset, not handed to a later reader; with
  // nothing left to send the close is an ordinary one.
  void Abandon();
  // Raises received() again on a later event-loop turn, for data a bounded
  // read left behind (no new notice comes for it). Once, however often it is
  // asked before that turn: under a flood every notice ends here.
  void ReadLater();
  // The most bytes one turn's reader took from this socket, as it reported
  // them (diagnostics: tests and benchmarks).
  void noteTurnRead(qint64 bytes) { mostReadInOneTurn_ = std::max(mostReadInOneTurn_, bytes); }
  qint64 mostReadInOneTurn() const { return mostReadInOneTurn_; }

 signals:
  void received(int slot);      // data arrived
  void closedByPeer(int slot);  // the peer closed; the socket is closed already

 private:
  // Flushes and ends the stream after what was written; false, with
  // nothing done, when the kernel cannot take it all.
  bool endStream();

  int slot_;
  QElapsedTimer connecting_;  // since ConnectTo
  bool readQueued_ = false;
  qint64 mostReadInOneTurn_ = 0;
};
