/*
 * Keeps accepted clients in a fixed table: a new connection takes the lowest free slot and is
 * announced, and closing a client frees its slot.
 */
#include "links/CSeverSock.h"

#include "links/CClientSock.h"
#include "links/ServerListen.h"

CSeverSock::CSeverSock(QObject* parent) : QTcpServer(parent) {}

CSeverSock::~CSeverSock() {
  for (int i = 0; i < kSlots; ++i) CloseClient(i);
  close();
}

bool CSeverSock::Listen(quint16 port) { return serverlisten::Listen(*this, port); }

CClientSock* CSeverSock::client(int slot) const {
  if (slot < 0 || slot >= kSlots) return nullptr;
  return clients_[size_t(slot)];
}

bool CSeverSock::inUse(int slot) const { return client(slot) != nullptr; }

void CSeverSock::CloseClient(int slot) {
  CClientSock* c = client(slot);
  if (!c) return;
  // Emptied before abort(), whose disconnect can raise closedByPeer: a handler that calls back
  // here finds the slot free and returns.
  clients_[size_t(slot)] = nullptr;
  c->disconnect(this);
  c->abort();
  c->deleteLater();
}

void CSeverSock::incomingConnection(qintptr descriptor) {
  auto* socket = new CClientSock(this);
  serverlisten::Adopt(*socket, descriptor);
  for (int i = 0; i < kSlots; ++i) {
    if (clients_[size_t(i)]) continue;
    clients_[size_t(i)] = socket;
    // Set before the signal, so the socket's notices carry this slot.
    socket->setSlot(i);
    emit linkAccepted(i);
    return;
  }
  socket->abort();
  socket->deleteLater();
}
