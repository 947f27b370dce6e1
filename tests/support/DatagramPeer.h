#pragma once

#include <QByteArray>
#include <QList>
#include <QUdpSocket>

namespace testsupport {

// A datagram device on 127.0.0.1 (a free port) standing in for a plant peer
// that only listens, such as the SMS gateway or a camera's command port.
class DatagramPeer {
 public:
  DatagramPeer();
  // Bound to a chosen loopback address and port (a device whose port is fixed).
  DatagramPeer(const QHostAddress& host, quint16 port);
  bool bound() const { return bound_; }
  quint16 port() const { return socket_.localPort(); }

  // Waits until `n` datagrams have come in all; false when they do not come.
  bool receive(int n);
  // What came in before a marker sent now from another socket: loopback
  // keeps the order of sends, so whatever was sent earlier is here by then.
  // Datagrams after the marker stay in `received`.
  QList<QByteArray> drainUntilMarker();

  QList<QByteArray> received;

 private:
  void take();

  QUdpSocket socket_;
  bool bound_ = false;
};

}  // namespace testsupport
