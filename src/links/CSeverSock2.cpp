/*
 * Holds one client at a time: a new connection first closes the held one, then takes its place and
 * is announced.
 */
#include "links/CSeverSock2.h"

#include "links/CClientSock.h"
#include "links/ServerListen.h"

CSeverSock2::CSeverSock2(QObject* parent) : QTcpServer(parent) {}

CSeverSock2::~CSeverSock2() {
  CloseClient();
  close();
}

bool CSeverSock2::Listen(quint16 port) { return serverlisten::Listen(*this, port); }

void CSeverSock2::CloseClient() {
  connected_ = false;
  if (!client_) return;
  client_->disconnect(this);
  client_->abort();
  // Deleted later, since the call may come from the client's own signal.
  client_->deleteLater();
  client_ = nullptr;
}

void CSeverSock2::incomingConnection(qintptr descriptor) {
  CloseClient();
  client_ = new CClientSock(this);
  serverlisten::Adopt(*client_, descriptor);
  connected_ = true;
  emit lineAccepted();
}
