/*
 * Collects UDP datagrams for tests in the list `received`. Both waiting methods poll through
 * waitUntil(), calling take() to empty the socket before they test the list.
 */
#include "DatagramPeer.h"

#include <QNetworkDatagram>
#include <utility>

#include "TestSupport.h"

namespace testsupport {

DatagramPeer::DatagramPeer() { bound_ = socket_.bind(QHostAddress::LocalHost, 0); }

DatagramPeer::DatagramPeer(const QHostAddress& host, quint16 port) {
  bound_ = socket_.bind(host, port);
}

void DatagramPeer::take() {
  while (socket_.hasPendingDatagrams()) received << socket_.receiveDatagram().data();
}

bool DatagramPeer::receive(int n) {
  return waitUntil([&] {
    take();
    return received.size() >= n;
  });
}

QList<QByteArray> DatagramPeer::drainUntilMarker() {
  static const QByteArray kMarker("--marker--");
  QUdpSocket marker;
  marker.writeDatagram(kMarker, socket_.localAddress(), port());
  waitUntil([&] {
    take();
    return received.contains(kMarker);
  });
  const qsizetype at = received.indexOf(kMarker);
  // The marker never came: hand over everything and leave the list empty.
  if (at < 0) return std::exchange(received, {});
  QList<QByteArray> before = received.mid(0, at);
  // With a, b, marker, c the marker is at 2: a and b are returned, c stays.
  received = received.mid(at + 1);
  return before;
}

}  // namespace testsupport
