// How the view's PLC connection ends: a stop that comes while Link is still
// making it, and an Unlink while its all-off is under way. The module is
// played by libmodbus, or by a bare listener where the test must decide when
// a connection can be made.
#include <gtest/gtest.h>

#include <QPointer>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "PlcModule.h"
#include "ViewFixture.h"
#include "app/CDlgInfo.h"
#include "links/CClientSock.h"
#include "links/CoilWriteFrame.h"

using testsupport::waitUntil;

namespace {

constexpr int kCoil = 5;

// Started, without the information panel: its one-second tick would send
// the outputs of each second on the PLC connection too.
CYRALumetView& startedView(ViewFixture& f) {
  EXPECT_TRUE(f.start());
  delete f.view->m_pDlgInfo;
  f.view->m_pDlgInfo = nullptr;
  return *f.view;
}

// The bytes the module heard on one of its connections.
QByteArray heardOn(const PlcModule& plc, int connection) {
  QByteArray heard;
  for (const PlcModule::Frame& frame : plc.frames())
    if (frame.connection == connection) heard += frame.bytes;
  return heard;
}

// The view linked to a libmodbus module, coil 5 switched on there, and
// linked again: Link's new connection is on its way, and what the module
// hears on it is what counts.
struct LinkedTwice {
  PlcModule plc;
  std::unique_ptr<ViewFixture> f;
  CYRALumetView* v = nullptr;

  // False with a failure when the first link did not go as it should.
  bool link() {
    if (plc.port() == 0) return false;
    f = std::make_unique<ViewFixture>(ViewFixture::plcAndCheckerSettings(1), plc.port());
    v = &startedView(*f);
    v->LinkAll();
    if (!waitUntil([&] { return plc.requests() == PlcModule::kCoils; })) return false;
    v->PlcWriteCoil(true, kCoil);
    if (!waitUntil([&] { return plc.coil(kCoil); })) return false;
    v->LinkAll();
    return true;
  }
  // Every connection ended, the second having heard coils 0 to 7 off and
  // nothing else.
  void expectTheSecondSwitchedEverythingOff() {
    ASSERT_TRUE(waitUntil([&] { return plc.closes() == 2; }));
    EXPECT_EQ(heardOn(plc, 2).toHex(' ').toStdString(), allOffFrames().toHex(' ').toStdString());
    EXPECT_FALSE(plc.coil(kCoil));
    EXPECT_EQ(plc.connections(), 2);
  }
};

// A module whose system takes no new connection until it is told to: its
// queue of one connection waiting to be taken is kept full, so a connect
// request is dropped and the controller's system sends it again a second
// later. Then it takes the next connection and keeps what it carries.
class UnreadyModule {
 public:
  UnreadyModule() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~UnreadyModule() {
    stop_ = true;
    if (taker_.joinable()) taker_.join();
    for (int fd : {filler_, listener_}) ::close(fd);
  }

  uint16_t port() const { return port_; }
  // From `after` on (a thread of its own, as the view's stop blocks its
  // thread): makes room, takes the next connection and reads it to its end.
  void takeAfter(std::chrono::milliseconds after) {
    taker_ = std::thread([this, after] {
      std::this_thread::sleep_for(after);
      ::close(::accept(listener_, nullptr, nullptr));  // the filler's place
      if (!readable(listener_)) return;
      const int connection = ::accept(listener_, nullptr, nullptr);
      char buffer[256];
      while (readable(connection)) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        std::lock_guard<std::mutex> hold(lock_);
        heard_.append(buffer, int(n));
      }
      ::close(connection);
      ended_ = true;
    });
  }
  bool ended() const { return ended_; }
  // Something to read (or take) on `fd` within 5 s, unless the test ends.
  bool readable(int fd) const {
    for (int waited = 0; !stop_ && waited < 5000; waited += 100) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 100) != 0) return ready.revents != 0;
    }
    return false;
  }
  QByteArray heard() const {
    std::lock_guard<std::mutex> hold(lock_);
    return heard_;
  }

 private:
  int listener_ = -1;
  int filler_ = -1;
  uint16_t port_ = 0;
  std::thread taker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  mutable std::mutex lock_;
  QByteArray heard_;
};

}  // namespace

// A stop right after Link finds Link's new connection still being made. It
// gives the connection what is left of its bounded wait to stand and then
// switches coils 0 to 7 off on it: at once when the system has taken it and
// only the event loop has not seen it yet (as after a SIGSTOP, Link, SIGTERM,
// SIGCONT), or once the connect request that the module dropped is sent again
// a second later. A module that cannot be reached in that time gets nothing,
// and the stop ends all the same.
TEST(ViewPlcLinkEnd, AStopGivesLinksConnectionItsWaitToStandThenSwitchesEverythingOff) {
  {
    SCOPED_TRACE("taken by the system, not yet seen");
    LinkedTwice linked;
    ASSERT_TRUE(linked.link());
    ASSERT_EQ(linked.v->m_pPlcClient->state(), QAbstractSocket::ConnectingState);
    linked.v->Shutdown();
    linked.expectTheSecondSwitchedEverythingOff();
  }
  const struct {
    const char* what;
    int takesAfterMs;  // -1: never within the wait
    QByteArray heard;
  } cases[] = {{"the request sent again", 300, allOffFrames()}, {"unreachable", -1, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UnreadyModule plc;
    ASSERT_NE(plc.port(), 0);
    ViewFixture f{ViewFixture::plcAndCheckerSettings(1), plc.port()};
    CYRALumetView& v = startedView(f);
    v.LinkAll();
    testsupport::pump(50);
    ASSERT_EQ(v.m_pPlcClient->state(), QAbstractSocket::ConnectingState);
    plc.takeAfter(std::chrono::milliseconds(c.takesAfterMs < 0 ? 2500 : c.takesAfterMs));
    v.Shutdown();
    if (c.takesAfterMs >= 0) {
      ASSERT_TRUE(waitUntil([&] { return plc.ended(); }));
    }
    testsupport::pump(c.takesAfterMs < 0 ? 3000 : 0);
    EXPECT_EQ(plc.heard().toHex(' ').toStdString(), c.heard.toHex(' ').toStdString());
  }
}

// Link's eight off frames are one step: an Unlink right after the new
// connection stands lets the all-off under way go to its end (2 ms apart)
// before it closes the connection, and sends nothing of its own.
TEST(ViewPlcLinkEnd, AnUnlinkDuringLinksAllOffLetsItEndThenSendsNothing) {
  LinkedTwice linked;
  ASSERT_TRUE(linked.link());
  CYRALumetView& v = *linked.v;
  ASSERT_TRUE(
      waitUntil([&] { return v.m_pPlcClient->state() == QAbstractSocket::ConnectedState; }));
  const QPointer<CClientSock> second = v.m_pPlcClient;
  v.Unlink();
  EXPECT_EQ(v.m_pPlcClient, nullptr);
  EXPECT_TRUE(waitUntil([&] { return second.isNull(); }));
  linked.expectTheSecondSwitchedEverythingOff();
}

// Link and Unlink clicked in quick succession, 400 times, with an all-off
// under way or a connection still being made at each turn: nothing stops
// the program on the way, and the shutdown still leaves every output off.
TEST(ViewPlcLinkEnd, FourHundredQuickLinksAndUnlinksEndWithEveryOutputOff) {
  PlcModule plc;
  ASSERT_NE(plc.port(), 0);
  ViewFixture f{ViewFixture::plcAndCheckerSettings(1), plc.port()};
  CYRALumetView& v = startedView(f);
  std::mt19937 random(39);
  std::uniform_int_distribution<int> linkedMs(0, 20), unlinkedMs(0, 4);
  for (int k = 0; k < 400; ++k) {
    v.LinkAll();
    testsupport::pump(linkedMs(random));
    if (k == 200) v.PlcWriteCoil(true, kCoil);
    v.Unlink();
    testsupport::pump(unlinkedMs(random));
  }
  v.LinkAll();
  ASSERT_TRUE(
      waitUntil([&] { return v.m_pPlcClient->state() == QAbstractSocket::ConnectedState; }));
  v.PlcWriteCoil(true, kCoil);
  ASSERT_TRUE(waitUntil([&] { return plc.coil(kCoil); }, 10000));
  v.Shutdown();
  EXPECT_TRUE(waitUntil([&] { return !plc.coil(kCoil); }, 10000));
  RecordProperty("connections_taken", plc.connections());
}

// Unlink lets an all-off under way go out whole, and the connection then ends
// with the end of the stream after it. A module that reads late, its buffer
// full of earlier frames so that this side's system still holds the rest when
// the close comes, reads every frame, the eight off frames last, and then an
// ordinary end, never a reset; its answers meanwhile are taken, and the
// connection goes once the module has closed it too.
TEST(ViewPlcLinkEnd, AModuleThatReadsLateGetsUnlinksWholeAllOffAndThenAnOrdinaryEnd) {
  PlcModule::Options late;
  late.receiveBufferBytes = 2048;
  PlcModule plc(late);
  ASSERT_NE(plc.port(), 0);
  ViewFixture f{ViewFixture::plcAndCheckerSettings(1), plc.port()};
  CYRALumetView& v = startedView(f);
  v.LinkAll();
  ASSERT_TRUE(waitUntil([&] { return plc.requests() == PlcModule::kCoils; }));
  v.PlcWriteCoil(true, kCoil);
  ASSERT_TRUE(waitUntil([&] { return plc.coil(kCoil); }));

  plc.hang();
  constexpr int kPiled = 2000;
  for (int k = 0; k < kPiled; ++k) v.PlcWriteCoil(true, kCoil);
  testsupport::pump(100);
  const QPointer<CClientSock> client = v.m_pPlcClient;
  v.PlcWriteCoil(false, 0);  // the all-off, under way
  v.Unlink();
  EXPECT_EQ(v.m_pPlcClient, nullptr);
  // Well past the close that followed the last off frame by 2 ms.
  testsupport::pump(300);
  EXPECT_FALSE(client.isNull());  // it waits for the module's end of the stream
  plc.resume();

  ASSERT_TRUE(waitUntil([&] { return plc.closes() == 1; }, 10000));
  EXPECT_EQ(plc.resets(), 0);
  EXPECT_EQ(plc.connections(), 1);
  EXPECT_EQ(plc.bytesFrom(1), (2 * PlcModule::kCoils + 1 + kPiled) * 12);
  const QByteArray heard = heardOn(plc, 1);
  EXPECT_EQ(heard.right(allOffFrames().size()).toHex(' ').toStdString(),
            allOffFrames().toHex(' ').toStdString());
  EXPECT_FALSE(plc.coil(kCoil));
  EXPECT_TRUE(waitUntil([&] { return client.isNull(); }));
}
