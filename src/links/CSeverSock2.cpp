#include "links/CSeverSock2.h"

#include "links/CClientSock.h"

CSeverSock2::CSeverSock2(QObject* parent) : QTcpServer(parent) {}

CSeverSock2::~CSeverSock2() {
  CloseClient();
  close();
}

bool CSeverSock2::Listen(quint16 port) {
  setMaxPendingConnections(5);
  return listen(QHostAddress::Any, port);
}

void CSeverSock2::CloseClient() {
  connected_ = false;
  if (!client_) return;
  client_->disconnect(this);
  client_->abort();
  client_->deleteLater();
  client_ = nullptr;
}

void CSeverSock2::incomingConnection(qintptr descriptor) {
  CloseClient();
  client_ = new CClientSock(this);
  client_->setSocketDescriptor(descriptor);
  connected_ = true;
  emit lineAccepted();
}
