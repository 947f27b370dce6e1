#pragma once

#include "LinkPeer.h"
#include "WireReaders.h"
#include "camsim/SimCameraSet.h"

#include <memory>
#include <vector>

// Stand-in cameras on 127.0.0.2 with one link peer each, on ports free at the
// moment (other test programs run alongside).
class SimRig {
 public:
  // False when no free run of ports turned up.
  bool make(const QList<SimCameraType>& types, int dualEvery = 0, double framesPerSecond = 30);

  SimCamera& camera(int k) { return cameras->camera(k); }
  LinkPeer& peer(int k) { return *peers[static_cast<std::size_t>(k)]; }
  // Sends a command padded to `length` from peer k to camera k.
  void send(int k, const QByteArray& text, int length);
  // Waits for the next reply of camera k and takes it out; empty on time-out.
  QByteArray nextReply(int k);
  // Waits for a complete thermal frame on peer k (from a frame start on).
  bool nextFrame(int k, DecodedFrame& into);
  // Sends "S" to camera k and waits for its first complete frame.
  bool startStreaming(int k, DecodedFrame& into);

  static const QHostAddress kCameraAddress;
  std::unique_ptr<SimCameraSet> cameras;
  std::vector<std::unique_ptr<LinkPeer>> peers;
};
