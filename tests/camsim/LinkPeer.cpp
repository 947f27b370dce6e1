/*
 * Receives one camera's traffic on three loopback sockets, whose readyRead handlers append each
 * datagram to thermal, replies or visible. The handlers need a running event loop, so nextFrame()
 * waits through testsupport::waitUntil().
 */
#include "LinkPeer.h"

#include "TestSupport.h"
#include "WireReaders.h"

#include <QNetworkDatagram>
#include <QVariant>

bool LinkPeer::bind(quint16 port) {
  port_ = port;
  data_ = std::make_unique<QUdpSocket>();
  control_ = std::make_unique<QUdpSocket>();
  visible_ = std::make_unique<QUdpSocket>();
  const QHostAddress local(QHostAddress::LocalHost);
  if (!data_->bind(local, port) || !control_->bind(local, port + 10000) ||
      !visible_->bind(local, port + 20000)) {
    return false;
  }
  // A 384x288 frame is 144 datagrams; give the receiver room for a few.
  for (QUdpSocket* s : {data_.get(), visible_.get()})
    s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
  // The handlers capture this, so a bound peer must stay at its address; the owners hold it by
  // unique_ptr.
  QObject::connect(data_.get(), &QUdpSocket::readyRead, [this] { drain(*data_, thermal); });
  QObject::connect(control_.get(), &QUdpSocket::readyRead, [this] { drain(*control_, replies); });
  QObject::connect(visible_.get(), &QUdpSocket::readyRead, [this] { drain(*visible_, visible); });
  return true;
}

void LinkPeer::send(const QByteArray& text, int length, const QHostAddress& camera) {
  QByteArray datagram = text.left(length);
  // "A" with length 4 goes out as the letter and three zero bytes; longer text was already cut.
  datagram.resize(length, '\0');
  control_->writeDatagram(datagram, camera, port_ + 10000);
}

void LinkPeer::clear() {
  thermal.clear();
  replies.clear();
  visible.clear();
}

void LinkPeer::drain(QUdpSocket& socket, QList<QByteArray>& into) {
  while (socket.hasPendingDatagrams()) into.append(socket.receiveDatagram().data());
}

bool LinkPeer::nextFrame(int width, int height, DecodedFrame& into) {
  // A fresh reader ignores the tail of a half-read frame.
  ThermalReader reader(width, height);
  bool done = false;
  testsupport::waitUntil([&] {
    while (!done && !thermal.isEmpty()) done = reader.feed(thermal.takeFirst());
    return done;
  });
  if (done) into = reader.frame;
  return done;
}
