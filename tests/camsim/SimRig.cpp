/*
 * Sets up cameras and their link peers on matching ports and passes commands, replies and frames
 * between a test and peer k. make() must succeed before the other methods are used, since they
 * index into what it built.
 */
#include "SimRig.h"

#include "TestSupport.h"
#include "WireReaders.h"

#include <QRandomGenerator>

const QHostAddress SimRig::kCameraAddress(QStringLiteral("127.0.0.2"));

bool SimRig::make(const QList<SimCameraType>& types, int dualEvery, double framesPerSecond) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const auto base = static_cast<quint16>(QRandomGenerator::global()->bounded(12000, 25000));
    // Drops the sockets of a failed attempt before new ports are tried.
    peers.clear();
    cameras.reset();
    bool bound = true;
    for (int k = 0; k < types.size() && bound; ++k) {
      peers.push_back(std::make_unique<LinkPeer>());
      bound = peers.back()->bind(static_cast<quint16>(base + k));
    }
    if (!bound) continue;
    SimCameraSetConfig config;
    config.address = kCameraAddress;
    config.basePort = base;
    config.count = static_cast<int>(types.size());
    config.types = types;
    config.framesPerSecond = framesPerSecond;
    config.dualEvery = dualEvery;
    cameras = std::make_unique<SimCameraSet>(config);
    // A failed start moves on to another random base, just as a failed bind does.
    if (cameras->start()) return true;
  }
  return false;
}

void SimRig::send(int k, const QByteArray& text, int length) {
  peer(k).send(text, length, kCameraAddress);
}

QByteArray SimRig::nextReply(int k) {
  if (!testsupport::waitUntil([&] { return !peer(k).replies.isEmpty(); })) return {};
  return peer(k).replies.takeFirst();
}

bool SimRig::nextFrame(int k, DecodedFrame& into) {
  const SimGeometry g = geometryOf(camera(k).config().type);
  return peer(k).nextFrame(g.width, g.height, into);
}

bool SimRig::startStreaming(int k, DecodedFrame& into) {
  send(k, "S", 4);
  return nextFrame(k, into);
}
