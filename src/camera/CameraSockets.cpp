#include "camera/CameraSockets.h"

#include <QNetworkProxy>
#include <cstring>

#include "camera/CameraLink.h"

CameraReceiveSocket::CameraReceiveSocket(CameraLink* link, int readBytes, Delivery delivery)
    : readBytes_(readBytes), sink_(link, delivery) {}

CameraReceiveSocket::~CameraReceiveSocket() { detach(); }

bool CameraReceiveSocket::bindLocal(const QHostAddress& address, int port,
                                    const QHostAddress& camera) {
  if (!socket_.bind(address, port)) return false;
  sink_.setCamera(camera);
  // Without the filter (an address that is not IPv4) the sender check in
  // OnDatagram still drops what is not the camera's.
  acceptOnlyFrom(socket_.descriptor(), camera);
  return true;
}

void CameraReceiveSocket::attach() {
  if (registration_ == 0 && socket_.descriptor() >= 0)
    registration_ = DatagramReceiveThread::shared().add(socket_.descriptor(), readBytes_, &sink_);
}

void CameraReceiveSocket::detach() {
  DatagramReceiveThread::shared().remove(registration_);
  registration_ = 0;
}

void CameraReceiveSocket::Sink::OnDatagram(const uint8_t* data, int length, const sockaddr* from) {
  if (length >= 0 && !camera_.matches(from)) {
    link_->countForeignDatagram();
    return;
  }
  (link_->*delivery_)(data, length);
}

void CameraReceiveSocket::Sink::OnTurnDrained(int datagrams) { link_->countDrain(datagrams); }

CUdpClient::CUdpClient(CameraLink* link)
    : CameraReceiveSocket(link, 1968, &CameraLink::AssembleThermalLines) {}

CUdpClientSub::CUdpClientSub(CameraLink* link)
    : CameraReceiveSocket(link, 1500, &CameraLink::ReceiveVisible) {}

CUdpClientCtl::CUdpClientCtl(CameraLink* link) : link_(link) {
  // Cameras sit on the plant network: never ask for (or wait on) a proxy.
  setProxy(QNetworkProxy::NoProxy);
  connect(this, &QUdpSocket::readyRead, this, &CUdpClientCtl::OnReceive);
}

bool CUdpClientCtl::bindLocal(const QHostAddress& address, int port, const QHostAddress& camera) {
  if (!bind(address, static_cast<quint16>(port), QAbstractSocket::DontShareAddress)) return false;
  acceptOnlyFrom(socketDescriptor(), camera);
  return true;
}

void CUdpClientCtl::OnReceive() {
  // The link may stop (and detach us) from inside a delivery. No peek before
  // each read: the read that finds nothing ends the drain, one system call a
  // datagram instead of two.
  int taken = 0;
  for (; link_ && taken < kCameraDatagramsPerTurn; ++taken) {
    // Zero-filled before each read: only what the last datagram wrote can be
    // other than zero.
    std::memset(buffer_.data(), 0, static_cast<size_t>(dirtyBytes_));
    QHostAddress sender;
    const qint64 got =
        readDatagram(reinterpret_cast<char*>(buffer_.data()), kReadBytes, &sender, nullptr);
    if (got < 0) {
      // Nothing left to read is the end of the drain; any other failure is
      // passed on so the link ignores it, as any failed read; never spin on it.
      dirtyBytes_ = 0;
      if (error() != QAbstractSocket::TemporaryError) link_->ParseReply(buffer_.data(), -1);
      break;
    }
    dirtyBytes_ = static_cast<int>(got);
    if (!link_->acceptsSender(sender)) {
      link_->countForeignDatagram();
      continue;
    }
    link_->ParseReply(buffer_.data(), static_cast<int>(got));
  }
  if (link_) link_->countDrain(taken);
  // The rest waits for the next turn; the queued call makes sure it comes
  // even if no new datagram arrives to raise readyRead again. One at a time:
  // under a flood every notice ends here, and a call queued by each of them
  // would pile up turn after turn until the turns themselves took seconds.
  if (link_ && taken == kCameraDatagramsPerTurn && !drainQueued_) {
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
