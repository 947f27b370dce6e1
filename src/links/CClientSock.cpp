#include "links/CClientSock.h"

CClientSock::CClientSock(QObject* parent, int slot) : QTcpSocket(parent), slot_(slot) {
  setReadBufferSize(kReadBufferBytes);
  connect(this, &QIODevice::readyRead, this, [this] { emit received(slot_); });
  connect(this, &QAbstractSocket::disconnected, this, [this] {
    close();
    emit closedByPeer(slot_);
  });
}

void CClientSock::ConnectTo(const QString& address, quint16 port) { connectToHost(address, port); }

void CClientSock::ReadLater() {
  if (readQueued_) return;
  readQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        readQueued_ = false;
        if (bytesAvailable() > 0) emit received(slot_);
      },
      Qt::QueuedConnection);
}
