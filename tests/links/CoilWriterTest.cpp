#include "links/CoilWriter.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "TestSupport.h"
#include "links/CoilWriteFrame.h"

namespace {

using testsupport::waitUntil;

// A PLC connection over loopback: what the module side has received.
struct PlcPair {
  QTcpServer server;
  QTcpSocket plc;  // the application's end
  std::unique_ptr<QTcpSocket> module;
  QByteArray received;

  bool open() {
    if (!server.listen(QHostAddress::LocalHost)) return false;
    plc.connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (!waitUntil([&] { return server.hasPendingConnections(); })) return false;
    module.reset(server.nextPendingConnection());
    module->setParent(nullptr);
    QObject::connect(module.get(), &QTcpSocket::readyRead,
                     [this] { received += module->readAll(); });
    return waitUntil([&] { return plc.state() == QAbstractSocket::ConnectedState; });
  }
};

QByteArray allOff() {
  QByteArray frames;
  for (int c = 0; c < kPlcCoilCount; ++c) frames += CoilWriteFrame(c, false);
  return frames;
}

}  // namespace

// The all-off sequence keeps its pauses on a timer, not by sleeping: the
// call returns with the first frame written and the rest waiting; a coil
// asked for meanwhile goes out after the whole sequence, as it did when the
// sequence slept.
TEST(CoilWriter, AllOffWaitsItsPausesOnATimerAndKeepsTheOrder) {
  PlcPair link;
  ASSERT_TRUE(link.open());
  CoilWriter writer;

  writer.switchAllOff(&link.plc);
  EXPECT_TRUE(writer.waiting());
  EXPECT_EQ(link.plc.bytesToWrite(), 0);  // the first frame went out at once
  writer.switchOn(&link.plc, 5);
  const QByteArray expected = allOff() + CoilWriteFrame(5, true);
  ASSERT_TRUE(waitUntil([&] { return link.received.size() >= expected.size(); }));
  EXPECT_EQ(link.received.toHex(' '), expected.toHex(' '));
  EXPECT_FALSE(writer.waiting());

  // Before a close: everything at once, in order.
  link.received.clear();
  writer.switchAllOff(&link.plc);
  writer.switchOn(&link.plc, 2);
  writer.flushNow();
  EXPECT_FALSE(writer.waiting());
  ASSERT_TRUE(waitUntil([&] { return link.received.size() >= expected.size(); }));
  EXPECT_EQ(link.received.toHex(' '), (allOff() + CoilWriteFrame(2, true)).toHex(' '));
}

TEST(CoilWriter, NothingForAConnectionThatIsNotUpAndNothingLeftForAnOldOne) {
  PlcPair link;
  ASSERT_TRUE(link.open());
  QTcpSocket unconnected;
  CoilWriter writer;
  writer.switchAllOff(&unconnected);
  writer.switchOn(nullptr, 1);
  EXPECT_FALSE(writer.waiting());

  // A sequence under way on one connection is dropped when frames are asked
  // for on another (the old one is being replaced).
  PlcPair other;
  ASSERT_TRUE(other.open());
  writer.switchAllOff(&link.plc);
  writer.switchOn(&other.plc, 4);
  ASSERT_TRUE(waitUntil([&] { return other.received.size() >= 12 && link.received.size() >= 12; }));
  testsupport::pump(20);
  EXPECT_EQ(other.received, CoilWriteFrame(4, true));
  EXPECT_EQ(link.received, CoilWriteFrame(0, false));
}
