#pragma once

#include <QUdpSocket>

// The datagram socket of the SMS gateway, bound to the gateway's port number
// on this side as well. Whatever arrives on it is never read.
class CUdpSMS : public QUdpSocket {
  Q_OBJECT
 public:
  explicit CUdpSMS(QObject* parent = nullptr) : QUdpSocket(parent) {}

  // Binds the local port; false when it is taken (the socket still sends).
  bool Create(quint16 port) { return bind(QHostAddress::AnyIPv4, port); }
};
