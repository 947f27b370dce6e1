#include "links/SmsSender.h"

#include <QUdpSocket>

#include "camera/ViewRecord.h"
#include "links/LinkPorts.h"
#include "platform/CodePage949.h"

QByteArray SmsDatagram(const QString& number, const QString& text) {
  return cp949::encode(QStringLiteral("CID:") + number + QStringLiteral(",MSG:") + text);
}

SmsSender::SmsSender(SocketSource socket, QObject* parent)
    : QObject(parent), socket_(std::move(socket)) {
  gap_.setSingleShot(true);
  gap_.setInterval(kGapMs);
  connect(&gap_, &QTimer::timeout, this, &SmsSender::sendNext);
}

void SmsSender::Send(const SmsSettings& sms, const QString& text) {
  const QHostAddress to(sms.m_strIP);
  const auto port = settingPort(sms.m_nPort);
  if (to.isNull() || !port || *port == 0) return;
  for (const QString& number : sms.m_strNum) {
    if (number.isEmpty()) continue;
    queue_.push_back(Datagram{SmsDatagram(number, text), to, *port});
  }
  if (!gap_.isActive()) sendNext();
}

void SmsSender::sendNext() {
  if (queue_.empty()) return;
  QUdpSocket* socket = socket_ ? socket_() : nullptr;
  if (!socket) {
    queue_.clear();
    return;
  }
  const Datagram d = std::move(queue_.front());
  queue_.pop_front();
  socket->writeDatagram(d.bytes, d.to, d.port);
  gap_.start();
}
