#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

#include "camera/SmsSendResult.h"

class QUdpSocket;
struct SmsSettings;

// "CID:<number>,MSG:<text>" in the Korean code page (CP949), no terminator:
// one datagram of the SMS gateway.
QByteArray SmsDatagram(const QString& number, const QString& text);

// Sends an SMS text to the gateway, one datagram for each configured number
// (NUM1 to NUM5 in order, empty ones skipped), with 50 ms after every
// datagram before the next may leave. The gap is kept by a timer, so the
// user-interface thread never waits; texts given while datagrams are still
// waiting queue behind them. UI thread only. Send says what became of a text;
// datagrams after the first are not checked.
class SmsSender : public QObject {
  Q_OBJECT
 public:
  static constexpr int kGapMs = 50;
  // The socket to send on at the moment of each send; null drops whatever
  // is still waiting (the SMS link was closed).
  using SocketSource = std::function<QUdpSocket*()>;

  explicit SmsSender(SocketSource socket, QObject* parent = nullptr);

  // Nothing leaves without a port, an address, a number or the socket; the
  // result names the first of them that is missing.
  SmsSendResult Send(const SmsSettings& sms, const QString& text);
  // Datagrams waiting for their gap.
  int pending() const { return static_cast<int>(queue_.size()); }

 private:
  struct Datagram {
    QByteArray bytes;
    QHostAddress to;
    quint16 port = 0;
  };

  // False when there was a datagram and the socket refused it.
  bool sendNext();

  SocketSource socket_;
  std::deque<Datagram> queue_;
  QTimer gap_;
};
