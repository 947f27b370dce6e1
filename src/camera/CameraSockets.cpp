#include "camera/CameraSockets.h"

#include <QNetworkProxy>
#include <cstring>

#include "camera/CameraLink.h"

CameraSocket::CameraSocket(CameraLink* link, int readBytes, int bufferBytes)
    : link_(link), readBytes_(readBytes), buffer_(static_cast<size_t>(bufferBytes), 0) {
  // Cameras sit on the plant network: never ask for (or wait on) a proxy.
  setProxy(QNetworkProxy::NoProxy);
  connect(this, &QUdpSocket::readyRead, this, &CameraSocket::OnReceive);
}

bool CameraSocket::bindLocal(const QHostAddress& address, int port) {
  return bind(address, static_cast<quint16>(port), QAbstractSocket::DontShareAddress);
}

void CameraSocket::OnReceive() {
  // The link may stop (and detach us) from inside a delivery.
  while (link_ && hasPendingDatagrams()) {
    std::memset(buffer_.data(), 0, buffer_.size());
    QHostAddress sender;
    const qint64 got =
        readDatagram(reinterpret_cast<char*>(buffer_.data()), readBytes_, &sender, nullptr);
    if (got < 0) {
      // Passed on so the link ignores it, as any failed read; never spin on it.
      deliver(*link_, buffer_.data(), -1);
      break;
    }
    if (!link_->acceptsSender(sender)) {
      link_->countForeignDatagram();
      continue;
    }
    deliver(*link_, buffer_.data(), static_cast<int>(got));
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
