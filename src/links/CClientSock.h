#pragma once

#include <QTcpSocket>

// One TCP connection of the plant links: a Modbus client accepted by the
// server, the input-line device, or an outgoing connection to the PLC module,
// the Siemens controller or the checker device. Its notices reach the view on
// the user-interface thread, naming the link slot the socket fills (or none).
class CClientSock : public QTcpSocket {
  Q_OBJECT
 public:
  static constexpr int kNoSlot = -1;

  explicit CClientSock(QObject* parent = nullptr, int slot = kNoSlot);

  int slot() const { return slot_; }
  void setSlot(int slot) { slot_ = slot; }

  // Starts a non-blocking connect; the outcome is not watched (a device that
  // does not answer leaves the connection pending or closed, silently).
  void ConnectTo(const QString& address, quint16 port);

  // Closes so that what was written reaches the peer: the bytes go to the
  // kernel, the end of the stream follows them, and whatever the peer sent
  // that nobody read is dropped first, since a close over unread data resets
  // the connection and a reset can discard what the peer has not read yet.
  // Never waits on the peer.
  void CloseAfterWrites();

 signals:
  void received(int slot);      // data arrived
  void closedByPeer(int slot);  // the peer closed; the socket is closed already

 private:
  int slot_;
};
