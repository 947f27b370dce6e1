// The main view's Modbus-TCP server against real clients: libmodbus reading
// holding registers, and a raw socket for what libmodbus would never send.
#include <gtest/gtest.h>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ModbusPeer.h"
#include "ViewFixture.h"
#include "camera/AlarmOutputs.h"
#include "camera/CDlgLive.h"
#include "links/CClientSock.h"
#include "links/CSeverSock.h"
#include "links/CSeverSock2.h"
#include "links/InputLineMessage.h"

using testsupport::waitUntil;

namespace {

void setRoi(CDlgLive& unit, int roi, float minimum, float maximum, float average) {
  std::lock_guard<std::mutex> hold(unit.m_lock);
  unit.m_fRoiMin[roi] = minimum;
  unit.m_fRoiMax[roi] = maximum;
  unit.m_fRoiAvg[roi] = average;
  unit.m_bRoiResult[roi] = true;
}

// A view whose cameras 3 and 200 are linked without cameras.
class ViewModbusServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.start());
    v = f.view.get();
    ASSERT_NE(v->m_pServer, nullptr);
    port = v->m_pServer->serverPort();
    for (int index : {2, 199}) {
      linkWithoutCamera(*v->m_pLive[index]);
      ASSERT_TRUE(v->m_pLive[index]->linked());
    }
  }

  ViewFixture f{ViewFixture::baseSettings()};
  CYRALumetView* v = nullptr;
  quint16 port = 0;
};

// An input-line device that sends without pause, from a thread of its own
// with a blocking socket, until told to stop (bounded in bytes and time).
class LineFlooder {
 public:
  static constexpr long long kMostBytes = 8LL << 30;
  static constexpr auto kLongest = std::chrono::seconds(60);

  explicit LineFlooder(quint16 port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait{0, 100000};  // a send that finds no room gives the stop flag a look
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return;
    thread_ = std::thread([this] { run(); });
  }
  ~LineFlooder() {
    stop();
    if (fd_ >= 0) ::close(fd_);
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  long long sent() const { return sent_; }
  bool ended() const { return ended_; }  // by its own bounds or a failed send

 private:
  void run() {
    // Messages of the full read size, long enough to be looked at, triggering nothing.
    const QByteArray messages(inputline::kReadBytes * 256, '\x02');
    const auto until = std::chrono::steady_clock::now() + kLongest;
    while (!stop_ && sent_ < kMostBytes && std::chrono::steady_clock::now() < until) {
      const ssize_t n = ::send(fd_, messages.constData(), size_t(messages.size()), MSG_NOSIGNAL);
      if (n > 0) {
        sent_ += n;
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        break;
      }
    }
    ended_ = !stop_;
  }

  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::atomic<long long> sent_{0};
};

}  // namespace

// A device on the input line that sends without pause once held the window
// thread for most of every second. Each turn now takes a bounded part of what
// it sent, so Modbus clients are answered while it goes on sending.
TEST_F(ViewModbusServer, AFloodingInputLineLeavesModbusRepliesPrompt) {
  setRoi(*v->m_pLive[2], 1, 20.5f, 41.25f, 36.57f);
  ASSERT_NE(v->m_pServer2, nullptr);
  LineFlooder flooder(v->m_pServer2->serverPort());
  ASSERT_TRUE(waitUntil([&] { return !v->m_pLineClient.isNull(); }));
  ASSERT_TRUE(waitUntil([&] { return flooder.sent() > (16 << 20); }, 30000));

  ModbusPeer peer(port, 10000);  // the guard against a hung view, not a measurement
  ASSERT_TRUE(peer.connected());
  const long long sentBefore = flooder.sent();
  constexpr int kRequests = 20;
  int answered = 0;
  for (int i = 0; i < kRequests; ++i) {
    const ModbusPeer::Result r = peer.read(3, 1, i % 3);
    if (r.rc == 1 && r.value == std::array<uint16_t, 3>{205, 412, 365}[size_t(i % 3)]) ++answered;
  }
  const long long sentAfter = flooder.sent();
  EXPECT_EQ(answered, kRequests);
  // The replies came while the device went on sending, not after it ended.
  EXPECT_FALSE(flooder.ended());
  EXPECT_GT(sentAfter, sentBefore);
  // No turn took more of it than the bound.
  ASSERT_FALSE(v->m_pLineClient.isNull());
  EXPECT_GT(v->m_pLineClient->mostReadInOneTurn(), 0);
  EXPECT_LE(v->m_pLineClient->mostReadInOneTurn(),
            qint64{inputline::kReadsPerTurn} * inputline::kReadBytes);
  flooder.stop();
}

TEST_F(ViewModbusServer, ReadsTheRoiStatisticsInTenths) {
  setRoi(*v->m_pLive[2], 1, 20.5f, 41.25f, 36.57f);
  setRoi(*v->m_pLive[2], 19, -12.34f, -0.05f, -3300.0f);
  setRoi(*v->m_pLive[199], 0, 1.0f, 1500.0f, 2.0f);

  ModbusPeer peer(port);
  ASSERT_TRUE(peer.connected());
  struct Case {
    int unit, roi, kind;
    int16_t tenths;
  };
  const Case cases[] = {
      {3, 1, 0, 205},
      {3, 1, 1, 412},
      {3, 1, 2, 365},
      {3, 19, 0, -123},
      {3, 19, 1, 0},
      {3, 19, 2, -32768},
      {200, 0, 1, 15000},
      {200, 0, 2, 20},
      // Linked, but ROI 5 has counted nothing since the link: -100.0.
      {3, 5, 2, -1000},
      {200, 19, 0, -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unit << " " << c.roi << " " << c.kind);
    const ModbusPeer::Result r = peer.read(c.unit, c.roi, c.kind);
    ASSERT_EQ(r.rc, 1) << modbus_strerror(r.error);
    EXPECT_EQ(static_cast<int16_t>(r.value), c.tenths);
  }
}

TEST_F(ViewModbusServer, NoResultAndNaNReadAsMinusHundredDegrees) {
  setRoi(*v->m_pLive[2], 3, std::numeric_limits<float>::quiet_NaN(), -100.0f, 25.0f);
  ModbusPeer peer(port);
  ASSERT_TRUE(peer.connected());
  EXPECT_EQ(static_cast<int16_t>(peer.read(3, 3, 0).value), -1000);
  EXPECT_EQ(static_cast<int16_t>(peer.read(3, 3, 1).value), -1000);
  EXPECT_EQ(static_cast<int16_t>(peer.read(3, 3, 2).value), 250);
}

TEST_F(ViewModbusServer, UnknownOrUnlinkedCamerasAreSilentAndBadAddressesAnException) {
  setRoi(*v->m_pLive[2], 0, 1.0f, 2.0f, 3.0f);
  ModbusPeer peer(port);
  ASSERT_TRUE(peer.connected());

  // Camera 4 is not linked, camera 201 does not exist: no answer at all.
  for (int unit : {4, 201}) {
    const ModbusPeer::Result r = peer.read(unit, 0, 2);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.error, ETIMEDOUT) << unit;
  }
  // ROI 20 and kind 3 do not exist: "illegal data address".
  for (auto [roi, kind] : {std::pair{20, 0}, std::pair{0, 3}, std::pair{255, 255}}) {
    const ModbusPeer::Result r = peer.read(3, roi, kind);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.error, EMBXILADD) << roi << " " << kind;
  }
  // The client is still served.
  const ModbusPeer::Result r = peer.read(3, 0, 2);
  ASSERT_EQ(r.rc, 1) << modbus_strerror(r.error);
  EXPECT_EQ(r.value, 30);
  EXPECT_NE(v->m_pLinkSlot[0], nullptr);
}

TEST_F(ViewModbusServer, MalformedReadsAreDroppedAndOnlyTheFirstRequestOfAReadIsAnswered) {
  setRoi(*v->m_pLive[2], 1, 20.5f, 41.25f, 36.57f);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(waitUntil([&] { return v->m_pLinkSlot[0] != nullptr; }));
  // Connected after the view's own handler: counts the reads it has handled.
  int handled = 0;
  QObject::connect(v->m_pLinkSlot[0], &QIODevice::readyRead, [&] { ++handled; });

  auto sendAndWaitHandled = [&](const QByteArray& bytes) {
    const int before = handled;
    client.write(bytes);
    return waitUntil([&] { return handled > before; });
  };
  QByteArray replies;
  auto nextReply = [&](int bytes) {
    EXPECT_TRUE(waitUntil([&] {
      replies += client.readAll();
      return replies.size() >= bytes;
    }));
    const QByteArray r = replies.left(bytes);
    replies.remove(0, bytes);
    return r;
  };

  // Each of these is read whole and left unanswered.
  const char* dropped[] = {
      "0001000000060303010200",    // 11 bytes
      "000200000006000301020001",  // unit 0
      "000300000006FF0301020001",  // unit 255
      "000400000006040301020001",  // camera 4, not linked
      "00",
  };
  for (const char* bytes : dropped) ASSERT_TRUE(sendAndWaitHandled(QByteArray::fromHex(bytes)));

  // Two requests in one write: the first is answered, the second dropped.
  // The next answer must then be that of the third request.
  ASSERT_TRUE(
      sendAndWaitHandled(QByteArray::fromHex("000500000006030301020001 000600000006030301000001")));
  EXPECT_EQ(nextReply(11).toHex(' '), "00 05 00 00 00 05 03 03 02 01 6d");
  ASSERT_TRUE(sendAndWaitHandled(QByteArray::fromHex("000700000006030301010001")));
  EXPECT_EQ(nextReply(11).toHex(' '), "00 07 00 00 00 05 03 03 02 01 9c");
  // An exception has its own 9-byte form.
  ASSERT_TRUE(sendAndWaitHandled(QByteArray::fromHex("000800000006030314000001")));
  EXPECT_EQ(nextReply(9).toHex(' '), "00 08 00 00 00 03 03 83 02");

  replies += client.readAll();
  EXPECT_TRUE(replies.isEmpty());
  EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
  EXPECT_EQ(v->m_pLinkSlot[0]->state(), QAbstractSocket::ConnectedState);
}

TEST_F(ViewModbusServer, EveryLinkSlotIsServedAndAFreedSlotIsTakenAgain) {
  setRoi(*v->m_pLive[2], 0, 1.0f, 2.0f, 3.0f);
  std::vector<std::unique_ptr<ModbusPeer>> peers;
  for (int i = 0; i < CYRALumetView::kLinkSlots; ++i) {
    peers.push_back(std::make_unique<ModbusPeer>(port));
    ASSERT_TRUE(peers.back()->connected());
    ASSERT_TRUE(waitUntil([&] { return v->m_pLinkSlot[i] != nullptr; }));
  }
  for (auto& p : peers) EXPECT_EQ(p->read(3, 0, 1).value, 20);

  peers[1].reset();
  ASSERT_TRUE(waitUntil([&] { return v->m_pLinkSlot[1] == nullptr; }));
  peers[1] = std::make_unique<ModbusPeer>(port);
  ASSERT_TRUE(peers[1]->connected());
  ASSERT_TRUE(waitUntil([&] { return v->m_pLinkSlot[1] != nullptr; }));
  EXPECT_EQ(peers[1]->read(3, 0, 0).value, 10);
}

TEST(ViewModbusServerBesideDevices, ClientsAreServedWhileDevicesAreSilentAndAfterTheyClose) {
  QTcpServer plc, checker;
  ASSERT_TRUE(plc.listen(QHostAddress::LocalHost, 0));
  ASSERT_TRUE(checker.listen(QHostAddress::LocalHost, 0));
  ViewFixture f(ViewFixture::plcAndCheckerSettings(checker.serverPort()), plc.serverPort());
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  v.LinkAll();
  ASSERT_TRUE(waitUntil([&] { return plc.hasPendingConnections(); }));
  ASSERT_TRUE(waitUntil([&] { return checker.hasPendingConnections(); }));
  std::unique_ptr<QTcpSocket> plcPeer(plc.nextPendingConnection());
  std::unique_ptr<QTcpSocket> checkerPeer(checker.nextPendingConnection());
  linkWithoutCamera(*v.m_pLive[2]);
  setRoi(*v.m_pLive[2], 0, 1.0f, 2.0f, 3.0f);

  // The PLC connection is up with nothing to read.
  ModbusPeer peer(v.m_pServer->serverPort());
  ASSERT_TRUE(peer.connected());
  EXPECT_EQ(peer.read(3, 0, 2).value, 30);

  // The devices answer, then close: the Modbus client keeps its slot.
  plcPeer->write(QByteArray::fromHex("010200000006010500000000"));
  checkerPeer->write("OK");
  ASSERT_TRUE(waitUntil([&] { return v.m_pPlcClient->bytesAvailable() == 0; }));
  plcPeer->close();
  checkerPeer->close();
  ASSERT_TRUE(waitUntil([&] {
    return v.m_pPlcClient->state() == QAbstractSocket::UnconnectedState &&
           v.m_pCheckerClient->state() == QAbstractSocket::UnconnectedState;
  }));
  ASSERT_NE(v.m_pLinkSlot[0], nullptr);
  EXPECT_EQ(v.m_pLinkSlot[0]->state(), QAbstractSocket::ConnectedState);
  EXPECT_EQ(peer.read(3, 0, 1).value, 20);
}

// SCADA's polls cross an "ALARM" push: SCADA reads two registers back to
// back, and the push goes out after its second request has left and before
// the view has read it. Held back for the push's acknowledgement, the reply
// would wait for the client's delayed one (some 40 ms: a client that
// answers quickly is acknowledged late); it goes at once. The client reads
// with a blocking socket on a thread of its own, so the times are its own.
TEST_F(ViewModbusServer, AReplyAfterAnAlarmPushIsNotHeldBack) {
  setRoi(*v->m_pLive[2], 0, 1.0f, 2.0f, 3.0f);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  ASSERT_TRUE(waitUntil([&] { return v->m_pLinkSlot[0] != nullptr; }));
  const QByteArray request = QByteArray::fromHex("000100000006030300000001");
  const QByteArray reply = QByteArray::fromHex("000100000005030302000a");  // 1.0 degree
  using Clock = std::chrono::steady_clock;
  auto readBytes = [fd](int n) {
    QByteArray got;
    char buffer[64];
    while (got.size() < n) {
      const ssize_t r = ::recv(fd, buffer, size_t(n - got.size()), 0);
      if (r <= 0) break;
      got.append(buffer, int(r));
    }
    return got;
  };

  std::vector<double> heldMs;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int> step{0};  // 1 first reply read, 2 go on, 3 second request sent
    auto client = std::async(std::launch::async, [&] {
      ::send(fd, request.constData(), size_t(request.size()), 0);
      QByteArray got = readBytes(int(reply.size()));
      step = 1;
      while (step != 2) std::this_thread::yield();
      ::send(fd, request.constData(), size_t(request.size()), 0);
      step = 3;
      got += readBytes(5);
      const Clock::time_point alarmAt = Clock::now();
      got += readBytes(int(reply.size()));
      return std::make_pair(got, std::chrono::duration<double, std::milli>(Clock::now() - alarmAt));
    });
    ASSERT_TRUE(waitUntil([&] { return step == 1; }));
    // From here on the view's loop does not turn until the push is out.
    step = 2;
    while (step != 3) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    v->m_pAlarmOutputs->SendAlarmToLinks();
    v->m_pLinkSlot[0]->flush();
    ASSERT_TRUE(waitUntil(
        [&] { return client.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const auto [got, held] = client.get();
    EXPECT_EQ(got.toHex(' '), (reply + QByteArray("ALARM") + reply).toHex(' '));
    heldMs.push_back(held.count());
  }
  ::close(fd);
  // A loaded machine may delay any one round; a reply held for the client's
  // acknowledgement is late in every round.
  std::sort(heldMs.begin(), heldMs.end());
  RecordProperty("fastest_reply_after_push_us", int(heldMs.front() * 1000));
  RecordProperty("median_reply_after_push_us", int(heldMs[heldMs.size() / 2] * 1000));
  EXPECT_LT(heldMs.front(), 20.0);
}
