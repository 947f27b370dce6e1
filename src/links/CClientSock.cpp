#include "links/CClientSock.h"

#include <sys/socket.h>

namespace {
// Reads of what the peer sent, dropped before a close; bounded, since a peer
// that keeps sending must not hold the caller.
constexpr int kMostDrainReads = 64;
}  // namespace

CClientSock::CClientSock(QObject* parent, int slot) : QTcpSocket(parent), slot_(slot) {
  setReadBufferSize(kReadBufferBytes);
  connect(this, &QIODevice::readyRead, this, [this] { emit received(slot_); });
  connect(this, &QAbstractSocket::disconnected, this, [this] {
    close();
    emit closedByPeer(slot_);
  });
}

void CClientSock::ConnectTo(const QString& address, quint16 port) { connectToHost(address, port); }

void CClientSock::CloseAfterWrites() {
  if (state() == QAbstractSocket::ConnectedState) {
    flush();
    const auto fd = static_cast<int>(socketDescriptor());
    if (fd >= 0) {
      ::shutdown(fd, SHUT_WR);
      char sink[512];
      for (int i = 0; i < kMostDrainReads; ++i)
        if (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
    }
  }
  abort();
}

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
