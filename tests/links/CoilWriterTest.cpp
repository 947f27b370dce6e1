#include "links/CoilWriter.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <memory>
#include <vector>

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

// When each frame left for the module: the socket reports every write to the
// system as it is made (write and flush), one frame at a time.
struct WriteTimes {
  explicit WriteTimes(QTcpSocket& socket) {
    clock.start();
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &context, [this](qint64 bytes) {
      written += bytes;
      while (written >= qint64(frameBytes) * qint64(nanoseconds.size() + 1))
        nanoseconds.push_back(clock.nsecsElapsed());
    });
  }
  // The pause before frame i + 1, for every frame after the first.
  std::vector<std::chrono::nanoseconds> gaps() const {
    std::vector<std::chrono::nanoseconds> out;
    for (size_t i = 1; i < nanoseconds.size(); ++i)
      out.emplace_back(nanoseconds[i] - nanoseconds[i - 1]);
    return out;
  }
  void clear() {
    written = 0;
    nanoseconds.clear();
  }

  QObject context;  // no report reaches a WriteTimes that is gone
  const int frameBytes = CoilWriteFrame(0, false).size();
  QElapsedTimer clock;
  qint64 written = 0;
  std::vector<qint64> nanoseconds;
};

// Every frame of the all-off sequence is followed by the module's pause
// before the next frame, however late the machine runs the timer; `gapCount`
// pauses in all (eight off frames and a coil after them by default).
void expectPausesAfterEachOffFrame(const WriteTimes& times, int gapCount = kPlcCoilCount) {
  const auto gaps = times.gaps();
  ASSERT_EQ(gaps.size(), size_t(gapCount));
  for (size_t i = 0; i < gaps.size(); ++i)
    EXPECT_GE(gaps[i], CoilWriter::kPause) << "after frame " << i;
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
  WriteTimes times(link.plc);

  writer.switchAllOff(&link.plc);
  EXPECT_EQ(link.plc.bytesToWrite(), 0);  // the first frame went out at once
  EXPECT_EQ(times.nanoseconds.size(), 1u);
  writer.switchOn(&link.plc, 5);
  const QByteArray expected = allOff() + CoilWriteFrame(5, true);
  ASSERT_TRUE(waitUntil([&] { return link.received.size() >= expected.size(); }));
  EXPECT_EQ(link.received.toHex(' '), expected.toHex(' '));
  expectPausesAfterEachOffFrame(times);

  // Before a close: everything at once, in order, the pauses slept.
  link.received.clear();
  times.clear();
  writer.switchAllOff(&link.plc);
  writer.switchOn(&link.plc, 2);
  writer.flushNow();
  EXPECT_EQ(times.nanoseconds.size(), size_t(kPlcCoilCount + 1));  // all written before it returned
  ASSERT_TRUE(waitUntil([&] { return link.received.size() >= expected.size(); }));
  EXPECT_EQ(link.received.toHex(' '), (allOff() + CoilWriteFrame(2, true)).toHex(' '));
  expectPausesAfterEachOffFrame(times);
}

TEST(CoilWriter, NothingForAConnectionThatIsNotUpAndNothingLeftForAnOldOne) {
  PlcPair link;
  ASSERT_TRUE(link.open());
  QTcpSocket unconnected;
  CoilWriter writer;
  writer.switchAllOff(&unconnected);
  writer.switchOn(nullptr, 1);
  // Nothing was kept for it: once it stands, it hears nothing.
  unconnected.connectToHost(QHostAddress::LocalHost, link.server.serverPort());
  ASSERT_TRUE(waitUntil([&] { return link.server.hasPendingConnections(); }));
  const std::unique_ptr<QTcpSocket> heard(link.server.nextPendingConnection());
  testsupport::pump(20);
  EXPECT_EQ(unconnected.state(), QAbstractSocket::ConnectedState);
  EXPECT_EQ(heard->bytesAvailable(), 0);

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

// A connection closed with nothing more of its own (Unlink) still gets the
// rest of an all-off under way, its pauses kept, and nothing asked after
// it; the close runs once the sequence has ended, or at once when none is
// under way, and hears that every frame kept went out. A sequence of another
// connection, or another close, asked for meanwhile first ends the waiting
// one's at once, its pauses slept; a discard ends it without the rest, and
// the close hears so.
TEST(CoilWriter, AClosingConnectionGetsTheRestOfItsSequenceAndNothingAfterIt) {
  enum class Then { kNothing, kOtherAsks, kOtherCloses, kDiscard };
  const struct {
    const char* what;
    bool sequence;  // an all-off under way when the close is asked for
    Then then;      // right after the close is asked for
    bool allWritten;
  } cases[] = {{"under way", true, Then::kNothing, true},
               {"nothing under way", false, Then::kNothing, true},
               {"another connection asks", true, Then::kOtherAsks, true},
               {"another connection closes", true, Then::kOtherCloses, true},
               {"discarded", true, Then::kDiscard, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlcPair link, other;
    ASSERT_TRUE(link.open() && other.open());
    CoilWriter writer;
    WriteTimes times(link.plc);
    if (c.sequence) writer.switchAllOff(&link.plc);
    writer.switchOn(&link.plc, 5);
    std::vector<bool> closes;
    writer.closeAfterSequence(&link.plc, [&](bool allWritten) {
      closes.push_back(allWritten);
      link.plc.close();
    });
    EXPECT_EQ(closes.size(), c.sequence ? 0u : 1u);
    if (c.then == Then::kOtherAsks) writer.switchAllOff(&other.plc);
    if (c.then == Then::kOtherCloses) writer.closeAfterSequence(&other.plc, [](bool) {});
    if (c.then == Then::kDiscard) writer.discard();
    // The rest went out at once, its pauses slept, or not at all.
    if (c.then != Then::kNothing) {
      EXPECT_EQ(closes.size(), 1u);
    }
    ASSERT_TRUE(waitUntil([&] { return closes.size() == 1; }));
    EXPECT_EQ(closes[0], c.allWritten);
    const QByteArray expected = !c.sequence                ? CoilWriteFrame(5, true)
                                : c.then == Then::kDiscard ? CoilWriteFrame(0, false)
                                                           : allOff();
    ASSERT_TRUE(waitUntil([&] { return link.received.size() >= expected.size(); }));
    testsupport::pump(20);
    EXPECT_EQ(link.received.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    if (c.sequence && c.then != Then::kDiscard)
      expectPausesAfterEachOffFrame(times, kPlcCoilCount - 1);
    if (c.then == Then::kOtherAsks) {
      ASSERT_TRUE(waitUntil([&] { return other.received.size() >= allOff().size(); }));
      EXPECT_EQ(other.received, allOff());
    }
    EXPECT_EQ(closes.size(), 1u);
  }
}
