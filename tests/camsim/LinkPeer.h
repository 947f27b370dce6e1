#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QUdpSocket>
#include <memory>

struct DecodedFrame;

// Plays the camera link's side of one camera over loopback: the three local
// ports P, P + 10000 and P + 20000 on 127.0.0.1, every datagram kept in order.
class LinkPeer {
 public:
  LinkPeer() = default;
  // Binds the three ports; false when one is taken.
  bool bind(quint16 port);

  // One command datagram to the camera, padded with zero bytes to `length`.
  void send(const QByteArray& text, int length, const QHostAddress& camera);

  QList<QByteArray> thermal;
  QList<QByteArray> replies;
  QList<QByteArray> visible;

  // Waits for the next complete thermal frame of a width x height camera,
  // reading from a frame start on; the datagrams read are taken out.
  bool nextFrame(int width, int height, DecodedFrame& into);

  void clear();
  quint16 port() const { return port_; }

 private:
  static void drain(QUdpSocket& socket, QList<QByteArray>& into);

  quint16 port_ = 0;
  std::unique_ptr<QUdpSocket> data_;
  std::unique_ptr<QUdpSocket> control_;
  std::unique_ptr<QUdpSocket> visible_;
};
