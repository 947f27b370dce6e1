#pragma once

#include <QTcpServer>
#include <array>

class CClientSock;

// The Modbus-TCP server: listens on SERVER_PORT and accepts each client into
// the lowest free slot. Only five slots exist, one per link slot of the view:
// a client that finds them all taken is closed at once instead of being left
// pending without service. UI thread only.
class CSeverSock : public QTcpServer {
  Q_OBJECT
 public:
  static constexpr int kSlots = 5;

  explicit CSeverSock(QObject* parent = nullptr);
  ~CSeverSock() override;

  // Listens on every local address with a backlog of 5; false when the port
  // cannot be bound (the caller runs on without the server).
  bool Listen(quint16 port);

  CClientSock* client(int slot) const;
  bool inUse(int slot) const;
  // Closes the client of that slot and frees the slot.
  virtual void CloseClient(int slot);

 signals:
  void linkAccepted(int slot);

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  std::array<CClientSock*, kSlots> clients_{};
};
