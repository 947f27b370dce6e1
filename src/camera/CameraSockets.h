#pragma once

#include <QHostAddress>
#include <QUdpSocket>
#include <cstdint>
#include <vector>

#include "platform/DatagramReceiveThread.h"
#include "platform/SenderFilter.h"
#include "platform/UdpReceiveSocket.h"

class CameraLink;

// Datagrams one socket hands over before the others get their turn: more
// than a frame of the largest sensor (144 datagrams), few enough that a flood
// on one port holds the rest only briefly.
constexpr int kCameraDatagramsPerTurn = DatagramReceiveThread::kDatagramsPerTurn;

// The data and visible sockets of a camera link, read by the camera receive
// thread (never the window thread): each datagram from the camera goes to the
// link's assembly there, anything else is counted and dropped. While attached,
// the assembly state it feeds belongs to that thread.
class CameraReceiveSocket : public DatagramSink {
 public:
  CameraReceiveSocket(CameraLink* link, int readBytes) : link_(link), readBytes_(readBytes) {}
  ~CameraReceiveSocket() override;
  CameraReceiveSocket(const CameraReceiveSocket&) = delete;
  CameraReceiveSocket& operator=(const CameraReceiveSocket&) = delete;

  // Binds without sharing the port: a second link on the same port must fail.
  // The kernel then drops what any host but the camera sends to the port, so
  // a flood from elsewhere never reaches the receive thread.
  bool bindLocal(const QHostAddress& address, int port, const QHostAddress& camera);
  void setReceiveBufferBytes(int bytes) { socket_.setReceiveBufferBytes(bytes); }
  // Deliveries start (on the receive thread) and stop. detach() returns once
  // no delivery runs, and none starts until the next attach(). A derived
  // socket detaches in its own destructor, while deliver() is still whole.
  void attach();
  void detach();
  bool attached() const { return registration_ != 0; }

 protected:
  virtual void deliver(CameraLink& link, const uint8_t* data, int length) = 0;

 private:
  void OnDatagram(const uint8_t* data, int length, const sockaddr* from) override;
  void OnTurnDrained(int datagrams) override;

  CameraLink* link_;
  int readBytes_;
  UdpReceiveSocket socket_;
  SenderAddress camera_;
  uint64_t registration_ = 0;
};

// Data socket, port P: thermal datagrams, read up to 1968 bytes.
class CUdpClient : public CameraReceiveSocket {
 public:
  explicit CUdpClient(CameraLink* link) : CameraReceiveSocket(link, 1968) {}
  // Deliveries end before this part goes: the base's own detach would leave
  // the receive thread a moment to call deliver() on a half-destroyed socket.
  ~CUdpClient() override { detach(); }

 protected:
  void deliver(CameraLink& link, const uint8_t* data, int length) override;
};

// Visible socket, port P + 20000: JPEG chunks, up to 1500 bytes.
class CUdpClientSub : public CameraReceiveSocket {
 public:
  explicit CUdpClientSub(CameraLink* link) : CameraReceiveSocket(link, 1500) {}
  ~CUdpClientSub() override { detach(); }  // as ~CUdpClient

 protected:
  void deliver(CameraLink& link, const uint8_t* data, int length) override;
};

// Control socket, port P + 10000: replies (up to 2952 bytes) and every
// command. It stays on the window thread, where replies become camera events
// and all sends are made: a few replies a second per camera. Each readyRead
// drains at most kCameraDatagramsPerTurn before the event loop runs again
// (the rest on the next turn), drops datagrams whose sender is not the camera
// and hands the rest to the link. Each read goes into a zero-filled buffer
// one byte longer than the largest read, so a reply always has a zero after
// its last byte even when it fills the read.
class CUdpClientCtl : public QUdpSocket {
 public:
  explicit CUdpClientCtl(CameraLink* link);
  bool bindLocal(const QHostAddress& address, int port, const QHostAddress& camera);
  // The link is going: no more deliveries.
  void detach() { link_ = nullptr; }

 private:
  void OnReceive();

  static constexpr int kReadBytes = 2952;
  CameraLink* link_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kReadBytes + 1, 0);
  int dirtyBytes_ = 0;        // bytes of buffer_ the last read wrote
  bool drainQueued_ = false;  // a queued OnReceive is pending
};
