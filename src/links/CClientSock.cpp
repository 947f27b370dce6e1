#include "links/CClientSock.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <QTimer>

namespace {
// Reads of what the peer sent, dropped before a close; bounded, since a peer
// that keeps sending must not hold the caller.
constexpr int kMostDrainReads = 64;

void dropUnread(int fd) {
  char sink[512];
  for (int i = 0; i < kMostDrainReads; ++i)
    if (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
}

qint64 kernelNotTaken(int fd) {
  int queued = 0;
  if (fd < 0 || ::ioctl(fd, SIOCOUTQ, &queued) != 0) return 0;
  return queued;
}
}  // namespace

CClientSock::CClientSock(QObject* parent, int slot) : QTcpSocket(parent), slot_(slot) {
  setReadBufferSize(kReadBufferBytes);
  // Plant messages are small and each is whole when written: held back for
  // the peer's acknowledgement of the one before, a coil frame loses the
  // pause the module needs before it, and a Modbus reply behind an "ALARM"
  // push waits for the client's delayed acknowledgement (some 40 ms).
  // Accepted connections get the same from the server that adopts them.
  connect(this, &QAbstractSocket::connected, this,
          [this] { setSocketOption(QAbstractSocket::LowDelayOption, 1); });
  connect(this, &QIODevice::readyRead, this, [this] { emit received(slot_); });
  connect(this, &QAbstractSocket::disconnected, this, [this] {
    close();
    emit closedByPeer(slot_);
  });
}

void CClientSock::ConnectTo(const QString& address, quint16 port) {
  connecting_.start();
  connectToHost(address, port);
}

bool CClientSock::StandWithin(std::chrono::milliseconds wait) {
  if (state() == QAbstractSocket::ConnectedState) return true;
  if (state() != QAbstractSocket::ConnectingState || !connecting_.isValid()) return false;
  const qint64 leftMs = wait.count() - connecting_.elapsed();
  return leftMs > 0 && waitForConnected(int(leftMs));
}

bool CClientSock::endStream() {
  flush();
  if (bytesToWrite() > 0) return false;
  const auto fd = static_cast<int>(socketDescriptor());
  if (fd >= 0) ::shutdown(fd, SHUT_WR);
  return true;
}

void CClientSock::CloseAfterWrites() {
  if (state() == QAbstractSocket::ConnectedState) {
    if (!endStream()) return Abandon();
    dropUnread(static_cast<int>(socketDescriptor()));
  }
  abort();
}

void CClientSock::FinishAfterWrites() {
  if (state() != QAbstractSocket::ConnectedState || !endStream()) {
    Abandon();
    deleteLater();
    return;
  }
  // The peer's end of the stream closes the socket (disconnected); its
  // answers meanwhile are read and dropped.
  connect(this, &QIODevice::readyRead, this, [this] { skip(bytesAvailable()); });
  connect(this, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
  connect(this, &QAbstractSocket::errorOccurred, this, &QObject::deleteLater);
  QTimer::singleShot(kPeerCloseWait, this, [this] {
    dropUnread(static_cast<int>(socketDescriptor()));
    abort();
    deleteLater();
  });
}

void CClientSock::Abandon() {
  const auto fd = static_cast<int>(socketDescriptor());
  if (fd >= 0 && state() == QAbstractSocket::ConnectedState) {
    if (kernelNotTaken(fd) > 0) {
      // A close with a zero linger time resets the connection and drops
      // what the kernel still holds for the peer.
      const linger now{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    } else {
      dropUnread(fd);  // so that the close is an ordinary one
    }
  }
  abort();  // drops this socket's own buffer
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
