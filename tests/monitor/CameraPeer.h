#pragma once

#include <unistd.h>

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <memory>

#include "DatagramPeer.h"


namespace monitortest {

// Links bind to 127.0.0.1 while this lives, so a peer on 127.0.0.2 can take
// the camera's port numbers on the same host.
class LinkBindScope {
 public:
  LinkBindScope() : had_(qEnvironmentVariableIsSet(kName)), previous_(qgetenv(kName)) {
    qputenv(kName, "127.0.0.1");
  }
  ~LinkBindScope() {
    if (had_)
      qputenv(kName, previous_);
    else
      qunsetenv(kName);
  }

 private:
  static constexpr const char* kName = "YRALUMET_LINK_BIND";
  bool had_;
  QByteArray previous_;
};

inline bool canBindUdp(const char* host, int port) {
  QUdpSocket s;
  s.setProxy(QNetworkProxy::NoProxy);
  return s.bind(QHostAddress(QString::fromLatin1(host)), static_cast<quint16>(port),
                QAbstractSocket::DontShareAddress);
}

// A camera port whose three link ports and the peer's command port are free
// now (other test programs run alongside); -1 when none is found.
inline int freeCameraPort(int salt = 0) {
  for (int i = 0; i < 2000; ++i) {
    const int p = 21000 + (static_cast<int>(getpid()) * 173 + salt * 997 + i * 41) % 24000;
    if (canBindUdp("127.0.0.1", p) && canBindUdp("127.0.0.1", p + 10000) &&
        canBindUdp("127.0.0.1", p + 20000) && canBindUdp("127.0.0.2", p + 10000))
      return p;
  }
  return -1;
}

// The camera's command port on 127.0.0.2: keeps every datagram the link sends.
inline std::unique_ptr<testsupport::DatagramPeer> commandPeer(int port) {
  return std::make_unique<testsupport::DatagramPeer>(QHostAddress(QStringLiteral("127.0.0.2")),
                                                     static_cast<quint16>(port + 10000));
}

inline QByteArray padded(const QByteArray& text, int length) {
  QByteArray b = text.left(length);
  b.append(QByteArray(length - b.size(), '\0'));
  return b;
}

}  // namespace monitortest
