#pragma once

#include <QHostAddress>
#include <QUdpSocket>
#include <cstdint>
#include <vector>

class CameraLink;

// The three sockets of a camera link. Each drains pending datagrams on each
// readyRead (UI thread), at most kDatagramsPerTurn of them before it lets the
// event loop run again (what is left is taken on the next turn), drops
// datagrams whose sender is not the camera, and hands the rest to the link.
// Each read goes into a zero-filled buffer one byte longer than the largest
// read, so a reply always has a zero after its last byte even when it fills
// the read.
class CameraSocket : public QUdpSocket {
 public:
  // More than a frame of the largest sensor (144 datagrams), few enough that
  // a flood on one port holds the window thread only briefly.
  static constexpr int kDatagramsPerTurn = 256;

  CameraSocket(CameraLink* link, int readBytes, int bufferBytes);
  // Binds without sharing the port: a second link on the same port must fail.
  // The kernel then drops what any host but the camera sends to the port, so
  // a flood from elsewhere never reaches the window thread.
  bool bindLocal(const QHostAddress& address, int port, const QHostAddress& camera);
  // The link is going: no more deliveries.
  void detach() { link_ = nullptr; }

 protected:
  virtual void deliver(CameraLink& link, const uint8_t* data, int length) = 0;

 private:
  void OnReceive();

  CameraLink* link_;
  int readBytes_;
  std::vector<uint8_t> buffer_;
  int dirtyBytes_ = 0;  // bytes of buffer_ the last read wrote
  bool drainQueued_ = false;  // a queued OnReceive is pending
};

// Data socket, port P: thermal datagrams, read up to 1968 bytes.
class CUdpClient : public CameraSocket {
 public:
  explicit CUdpClient(CameraLink* link) : CameraSocket(link, 1968, 1969) {}

 protected:
  void deliver(CameraLink& link, const uint8_t* data, int length) override;
};

// Control socket, port P + 10000: replies (up to 2952 bytes) and every command.
class CUdpClientCtl : public CameraSocket {
 public:
  explicit CUdpClientCtl(CameraLink* link) : CameraSocket(link, 2952, 2953) {}

 protected:
  void deliver(CameraLink& link, const uint8_t* data, int length) override;
};

// Visible socket, port P + 20000: JPEG chunks, up to 1500 bytes read into a
// 2000-byte buffer.
class CUdpClientSub : public CameraSocket {
 public:
  explicit CUdpClientSub(CameraLink* link) : CameraSocket(link, 1500, 2000) {}

 protected:
  void deliver(CameraLink& link, const uint8_t* data, int length) override;
};
