#include "camera/CameraSockets.h"

#include <QNetworkProxy>
#include <cstring>

#include "camera/CameraLink.h"
#include "platform/SenderFilter.h"

CameraSocket::CameraSocket(CameraLink* link, int readBytes, int bufferBytes)
    : link_(link), readBytes_(readBytes), buffer_(static_cast<size_t>(bufferBytes), 0) {
  // Cameras sit on the plant network: never ask for (or wait on) a proxy.
  setProxy(QNetworkProxy::NoProxy);
  connect(this, &QUdpSocket::readyRead, this, &CameraSocket::OnReceive);
}

bool CameraSocket::bindLocal(const QHostAddress& address, int port, const QHostAddress& camera) {
  if (!bind(address, static_cast<quint16>(port), QAbstractSocket::DontShareAddress)) return false;
  // Without the filter (an address that is not IPv4) the sender check in
  // OnReceive still drops what is not the camera's.
  acceptOnlyFrom(socketDescriptor(), camera);
  return true;
}

void CameraSocket::OnReceive() {
  // The link may stop (and detach us) from inside a delivery. No peek before
  // each read: the read that finds nothing ends the drain, one system call a
  // datagram instead of two.
  int taken = 0;
  for (; link_ && taken < kDatagramsPerTurn; ++taken) {
    // Zero-filled before each read: only what the last datagram wrote can be
    // other than zero.
    std::memset(buffer_.data(), 0, static_cast<size_t>(dirtyBytes_));
    QHostAddress sender;
    const qint64 got =
        readDatagram(reinterpret_cast<char*>(buffer_.data()), readBytes_, &sender, nullptr);
    if (got < 0) {
      // Nothing left to read is the end of the drain; any other failure is
      // passed on so the link ignores it, as any failed read; never spin on it.
      dirtyBytes_ = 0;
      if (error() != QAbstractSocket::TemporaryError) deliver(*link_, buffer_.data(), -1);
      break;
    }
    dirtyBytes_ = static_cast<int>(got);
    if (!link_->acceptsSender(sender)) {
      link_->countForeignDatagram();
      continue;
    }
    deliver(*link_, buffer_.data(), static_cast<int>(got));
  }
  if (link_) link_->countDrain(taken);
  // The rest waits for the next turn; the queued call makes sure it comes
  // even if no new datagram arrives to raise readyRead again. One at a time:
  // under a flood every notice ends here, and a call queued by each of them
  // would pile up turn after turn until the turns themselves took seconds.
  if (link_ && taken == kDatagramsPerTurn && !drainQueued_) {
    drainQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          drainQueued_ = false;
          OnReceive();
        },
        Qt::QueuedConnection);
  }
}

void CUdpClient::deliver(CameraLink& link, const uint8_t* data, int length) {
  link.AssembleThermalLines(data, length);
}

void CUdpClientCtl::deliver(CameraLink& link, const uint8_t* data, int length) {
  link.ParseReply(data, length);
}

void CUdpClientSub::deliver(CameraLink& link, const uint8_t* data, int length) {
  link.ReceiveVisible(data, length);
}
