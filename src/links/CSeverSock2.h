#pragma once

#include <QTcpServer>

class CClientSock;

// The input-line server (TCP 2001): one embedded client for the one input-line
// device. A device that connects again while its old connection is still held
// replaces it, so a reconnect after a cable fault is read at once. UI thread.
class CSeverSock2 : public QTcpServer {
  Q_OBJECT
 public:
  explicit CSeverSock2(QObject* parent = nullptr);
  ~CSeverSock2() override;

  // Listens on every local address with a backlog of 5; false when the port
  // cannot be bound.
  bool Listen(quint16 port);

  CClientSock* client() const { return client_; }
  bool connected() const { return connected_; }
  // Closes the embedded client and clears the connected flag.
  virtual void CloseClient();

 signals:
  void lineAccepted();

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  CClientSock* client_ = nullptr;
  bool connected_ = false;
};
