/*
 * Turns one text into a queue of datagrams and lets them out one at a time. Send checks the
 * settings and the socket before it queues anything, then sends the first datagram itself unless a
 * gap is running. After that the single-shot timer calls sendNext, which restarts it after each
 * datagram until the queue is empty.
 */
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

SmsSendResult SmsSender::Send(const SmsSettings& sms, const QString& text) {
  const auto port = settingPort(sms.m_nPort);
  if (!port || *port == 0) return SmsSendResult::NoPort;
  const QHostAddress to(sms.m_strIP);
  if (to.isNull()) return SmsSendResult::NoAddress;
  std::deque<Datagram> datagrams;
  for (const QString& number : sms.m_strNum) {
    if (number.isEmpty()) continue;
    datagrams.push_back(Datagram{SmsDatagram(number, text), to, *port});
  }
  if (datagrams.empty()) return SmsSendResult::NoNumber;
  if (!socket_ || !socket_()) return SmsSendResult::NotLinked;
  queue_.insert(queue_.end(), datagrams.begin(), datagrams.end());
  if (gap_.isActive()) return SmsSendResult::Queued;
  // No gap running means the queue was empty before this text, so the result is that of its own
  // first datagram.
  return sendNext() ? SmsSendResult::Sent : SmsSendResult::Failed;
}

bool SmsSender::sendNext() {
  if (queue_.empty()) return true;
  QUdpSocket* socket = socket_ ? socket_() : nullptr;
  if (!socket) {
    queue_.clear();
    return true;
  }
  const Datagram d = std::move(queue_.front());
  queue_.pop_front();
  const bool sent = socket->writeDatagram(d.bytes, d.to, d.port) == d.bytes.size();
  // Started after a refused datagram too; otherwise the rest of the queue would have nothing to
  // send it.
  gap_.start();
  return sent;
}
