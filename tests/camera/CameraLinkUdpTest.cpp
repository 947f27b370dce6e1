// The link against a plain UDP peer on 127.0.0.2 over real loopback sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <atomic>
#include <fstream>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "CameraLinkFixtures.h"
#include "TestSupport.h"
#include "camera/CameraLink.h"
#include "camera/CameraSockets.h"

using namespace linktest;

namespace {

const QHostAddress kLinkHost("127.0.0.1");
const QHostAddress kCameraHost("127.0.0.2");
const QHostAddress kStrangerHost("127.0.0.3");

bool canBind(const QHostAddress& host, int port) {
  QUdpSocket s;
  s.setProxy(QNetworkProxy::NoProxy);
  return s.bind(host, static_cast<quint16>(port), QAbstractSocket::DontShareAddress);
}

// A camera port whose three link ports and the peer's command port are free.
int freeCameraPort() {
  for (int i = 0; i < 2000; ++i) {
    const int p = 20000 + (static_cast<int>(getpid()) * 131 + i * 37) % 25000;
    if (canBind(kLinkHost, p) && canBind(kLinkHost, p + 10000) && canBind(kLinkHost, p + 20000) &&
        canBind(kCameraHost, p + 10000))
      return p;
  }
  return -1;
}

QByteArray padded(const char* text, int length) {
  QByteArray b(length, '\0');
  memcpy(b.data(), text, std::min<size_t>(strlen(text), static_cast<size_t>(length)));
  return b;
}

QByteArray toBytes(const Datagram& d) {
  return QByteArray(reinterpret_cast<const char*>(d.data()), static_cast<qsizetype>(d.size()));
}

// The stand-in camera: receives commands on P + 10000 and sends from 127.0.0.2.
class Peer {
 public:
  explicit Peer(int port) : port_(port) {
    socket_.setProxy(QNetworkProxy::NoProxy);
    ok_ = socket_.bind(kCameraHost, static_cast<quint16>(port + 10000));
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
      while (socket_.hasPendingDatagrams()) {
        QByteArray d(static_cast<qsizetype>(socket_.pendingDatagramSize()), '\0');
        socket_.readDatagram(d.data(), d.size());
        received.push_back(d);
      }
    });
  }
  bool ok() const { return ok_; }
  void reply(const QByteArray& d) { socket_.writeDatagram(d, kLinkHost, quint16(port_ + 10000)); }
  void thermal(const QByteArray& d) { socket_.writeDatagram(d, kLinkHost, quint16(port_)); }
  void visible(const QByteArray& d) { socket_.writeDatagram(d, kLinkHost, quint16(port_ + 20000)); }
  // Sends a batch, letting the link drain as it goes so no datagram is lost
  // to a full receive buffer.
  void thermalFrame(const std::vector<Datagram>& datagrams) {
    for (size_t i = 0; i < datagrams.size(); ++i) {
      thermal(toBytes(datagrams[i]));
      if (i % 8 == 7) testsupport::pump(1);
    }
  }
  bool waitFor(size_t n) {
    return testsupport::waitUntil([&] { return received.size() >= n; });
  }

  std::vector<QByteArray> received;

 private:
  int port_;
  bool ok_ = false;
  QUdpSocket socket_;
};

class LinkOverUdp : public ::testing::Test {
 protected:
  void SetUp() override {
    hadBind_ = qEnvironmentVariableIsSet("YRALUMET_LINK_BIND");
    previousBind_ = qgetenv("YRALUMET_LINK_BIND");
    qputenv("YRALUMET_LINK_BIND", "127.0.0.1");
    port = freeCameraPort();
    ASSERT_GT(port, 0);
    peer = std::make_unique<Peer>(port);
    ASSERT_TRUE(peer->ok());
  }
  void TearDown() override {
    if (hadBind_)
      qputenv("YRALUMET_LINK_BIND", previousBind_);
    else
      qunsetenv("YRALUMET_LINK_BIND");
  }

  // Connects and takes the five commands of the connect sequence off the peer.
  void connectLink(CameraLink& link) {
    ASSERT_TRUE(link.Connect("127.0.0.2", port));
    ASSERT_TRUE(peer->waitFor(5));
  }

  int port = 0;
  std::unique_ptr<Peer> peer;

 private:
  bool hadBind_ = false;
  QByteArray previousBind_;
};

}  // namespace

TEST_F(LinkOverUdp, ConnectSendsTheSequenceAndDisconnectStops) {
  CameraLink link;
  connectLink(link);
  // A command sent now must come straight after the sequence: nothing else
  // went out in between.
  link.SendCommand(CameraLink::kShutter);
  link.QueryLightState();
  link.SendVisibleSettings("12,-3,5");
  link.SendTemperatureOffset(-1.5f);
  link.Disconnect();
  ASSERT_TRUE(peer->waitFor(11));
  const std::vector<QByteArray> expected = {
      padded("RI", 4),       padded("QC00M05I", 8),   QByteArray("QC00M02"),
      padded("QC00M15I", 8), padded("S", 4),          padded("N", 4),
      padded("QC00C04I", 8), padded("RO12,-3,5", 20), padded("QC00M05Of-1.5", 16),
      padded("LF", 4),       padded("E", 4),
  };
  EXPECT_EQ(peer->received, expected);
  EXPECT_FALSE(link.connected());
  link.SendCommand(CameraLink::kLightOn);  // no control socket: nothing goes out
  testsupport::pump(20);
  EXPECT_EQ(peer->received.size(), expected.size());
}

TEST_F(LinkOverUdp, RepliesRaiseEventsAndCompensationAsksForItsTerms) {
  RecordingSink sink;
  CameraLink link(&sink);
  connectLink(link);
  peer->reply("QC00C04IN");
  peer->reply(padded("QC00M15I", 9));  // byte 8 zero: compensation off, nothing sent
  QByteArray on = padded("QC00M15I", 9);
  on[8] = 1;
  peer->reply(on);
  ASSERT_TRUE(testsupport::waitUntil([&] { return sink.events.size() >= 3; }));
  const std::vector<std::pair<int, int>> events{{7, 1}, {6, 0}, {6, 1}};
  EXPECT_EQ(sink.events, events);
  ASSERT_TRUE(peer->waitFor(6));
  EXPECT_EQ(peer->received[5], padded("QC00M16I", 8));
  std::lock_guard<std::mutex> guard(link.lock());
  EXPECT_EQ(link.params().compensation, 1);
}

// The kernel drops what another host sends to the camera's ports before the
// link sees it: sent ahead of the camera's own datagrams on the same ports,
// none of it completes a frame or an image, raises an event or is even read.
TEST_F(LinkOverUdp, DatagramsFromAnotherAddressNeverReachTheLink) {
  RecordingSink sink;
  CameraLink link(&sink);
  link.Initialize(80, 60);
  connectLink(link);
  QUdpSocket stranger;
  stranger.setProxy(QNetworkProxy::NoProxy);
  ASSERT_TRUE(stranger.bind(kStrangerHost, 0));
  stranger.writeDatagram("A1", kLinkHost, quint16(port + 10000));
  for (const Datagram& d : frameDatagrams(80, [](int, int) { return 4000; }))
    stranger.writeDatagram(toBytes(d), kLinkHost, quint16(port));
  const uint8_t jpeg[4] = {0xFF, 0xD8, 0xFF, 0xD9};
  stranger.writeDatagram(toBytes(visibleChunk(1, 0, 0, jpeg, 4)), kLinkHost, quint16(port + 20000));

  // Each socket reads in order: had the stranger's datagrams been queued,
  // they would have been handled before these.
  peer->reply("A2");
  peer->thermalFrame(frameDatagrams(80, [](int, int) { return 5000; }));
  peer->visible(toBytes(visibleChunk(2, 0, 0, jpeg, 4)));
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return !sink.events.empty() && sink.framesAlive.load() >= 1 &&
           link.counters().visibleImagesCompleted.load() >= 1;
  }));
  // Alive twice: the camera's reply and its completed frame.
  EXPECT_EQ(sink.events, (std::vector<std::pair<int, int>>{{10, 0}}));
  EXPECT_EQ(sink.framesAlive, 1);
  EXPECT_EQ(link.counters().lastAliveDigit, 2);
  EXPECT_EQ(link.counters().aliveReplyCount, 1);
  EXPECT_EQ(link.counters().framesCompleted, 1u);
  EXPECT_EQ(link.counters().visibleImagesCompleted, 1u);
  EXPECT_EQ(link.counters().foreignDatagrams, 0u);
}

TEST_F(LinkOverUdp, PortsAreExclusiveAndInRange) {
  CameraLink first;
  connectLink(first);
  CameraLink second;
  EXPECT_FALSE(second.Connect("127.0.0.2", port));
  EXPECT_FALSE(second.connected());
  CameraLink outOfRange;
  EXPECT_FALSE(outOfRange.Connect("127.0.0.2", 45536));  // P + 20000 would pass 65535
  EXPECT_FALSE(outOfRange.Connect("127.0.0.2", 0));
  EXPECT_FALSE(outOfRange.connected());
  // Once the first link is gone its ports are free again.
  first.Disconnect();
  EXPECT_TRUE(second.Connect("127.0.0.2", port));
}

TEST_F(LinkOverUdp, JpegInReverseChunksComesBackWhole) {
  cv::Mat picture(120, 160, CV_8UC3);
  for (int y = 0; y < picture.rows; ++y)
    for (int x = 0; x < picture.cols; ++x)
      picture.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(x * 3 + y), uint8_t(y * 5), uint8_t(x ^ y));
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", picture, jpeg));
  const int last = static_cast<int>((jpeg.size() + 1419) / 1420) - 1;
  ASSERT_GT(last, 1);

  CameraLink link;
  link.Initialize(80, 60);
  connectLink(link);
  for (int index = last; index >= 0; --index) {
    const size_t from = static_cast<size_t>(last - index) * 1420;
    peer->visible(toBytes(visibleChunk(77, index, last, jpeg.data() + from,
                                       std::min<size_t>(1420, jpeg.size() - from))));
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return link.visibleReady(); }));
  std::vector<uint8_t> out;
  ASSERT_TRUE(link.copyVisibleImage(out));
  ASSERT_GE(out.size(), jpeg.size());
  EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), out.begin()));
  const cv::Mat decoded = cv::imdecode(out, cv::IMREAD_COLOR);
  EXPECT_EQ(decoded.cols, 160);
  EXPECT_EQ(decoded.rows, 120);
}

TEST_F(LinkOverUdp, CompleteFramesOfEverySizeWakeTheWorker) {
  const struct {
    int width, height, hotX, hotY;
  } sizes[] = {{80, 60, 70, 50}, {160, 120, 150, 101}, {384, 288, 300, 250}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.width);
    RecordingSink sink;
    CameraLink link(&sink);
    link.Initialize(s.width, s.height);
    peer->received.clear();
    connectLink(link);
    peer->thermalFrame(frameDatagrams(
        s.width, [&](int x, int y) { return x == s.hotX && y == s.hotY ? 9000 : 4000; }));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return link.counters().framesProcessed.load() == 1; }));
    EXPECT_EQ(sink.count(10), 1);
    const FrameResults r = link.copyResults();
    EXPECT_EQ(r.maxX, s.hotX);
    EXPECT_EQ(r.maxY, s.hotY);
    EXPECT_EQ(r.maxRaw, 9000);
  }
}

// The window thread is held at times (drawing, a dialog, a slow handler): a
// frame the camera sends meanwhile is received, assembled and processed all
// the same, with no event-loop turn in between.
TEST_F(LinkOverUdp, AFrameSentWhileTheWindowThreadIsHeldIsProcessed) {
  RecordingSink sink;
  CameraLink link(&sink);
  link.Initialize(160, 120);
  connectLink(link);
  const int port = this->port;
  std::thread camera([&link, port] {
    QUdpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    if (!socket.bind(kCameraHost, 0)) return;
    for (const Datagram& d :
         frameDatagrams(160, [](int x, int y) { return x == 150 && y == 101 ? 9000 : 4000; }))
      socket.writeDatagram(toBytes(d), kLinkHost, quint16(port));
    // Bounded: a link that never takes the frame ends the wait too.
    for (int i = 0; i < 1000 && link.counters().framesProcessed.load() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  // Held: half a second asleep, then waiting for the camera, never a turn of
  // the event loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  camera.join();
  EXPECT_EQ(link.counters().framesCompleted.load(), 1u);
  EXPECT_EQ(link.counters().framesProcessed.load(), 1u);
  EXPECT_EQ(sink.count(cameraevent::kAlive), 1);
  const FrameResults r = link.copyResults();
  EXPECT_EQ(r.maxX, 150);
  EXPECT_EQ(r.maxY, 101);
  EXPECT_EQ(r.maxRaw, 9000);
}

TEST_F(LinkOverUdp, KeepAlivePairGoesOutFromTheUiThread) {
  CameraLink link;
  link.Initialize(80, 60);
  connectLink(link);
  for (uint64_t n = 1; n <= 17; ++n) {
    peer->thermalFrame(frameDatagrams(80, [](int, int) { return 4000; }));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return link.counters().framesProcessed.load() == n; }));
  }
  ASSERT_TRUE(peer->waitFor(7));
  EXPECT_EQ(peer->received[5], padded("A", 4));
  EXPECT_EQ(peer->received[6], padded("A", 4));
  EXPECT_EQ(link.counters().keepAliveCount, 1);
}

// A flood from the camera's own address (a sender the kernel lets through)
// once held the window thread for hundreds of milliseconds. Now the receive
// thread serves it, at most kCameraDatagramsPerTurn datagrams a socket per
// turn: another camera's frame waiting behind the flood is taken on the next
// turn at the latest, long before the flood is through, and nothing is lost.
TEST_F(LinkOverUdp, AFloodIsDrainedAFewHundredDatagramsPerTurnAndOthersStillGetTheirs) {
  // The flood (about 1 MB as the kernel counts it) must fit the receive
  // buffer the link asks for, which the kernel caps at net.core.rmem_max (and
  // doubles).
  std::ifstream capFile("/proc/sys/net/core/rmem_max");
  long long cap = 0;
  capFile >> cap;
  if (cap < 1024 * 1024)
    GTEST_SKIP() << "net.core.rmem_max is " << cap << " bytes: the flood would not fit";

  // Records how far the flood was when the other camera's frame completed.
  struct WatchingSink : RecordingSink {
    const CameraLink* flooded = nullptr;
    std::atomic<long long> floodFramesAtAlive{-1};
    void OnFrameAlive() override {
      long long unset = -1;
      floodFramesAtAlive.compare_exchange_strong(
          unset, static_cast<long long>(flooded->counters().framesCompleted.load()));
      RecordingSink::OnFrameAlive();
    }
  };
  CameraLink link;
  link.Initialize(80, 60);
  connectLink(link);
  const int otherPort = freeCameraPort();
  ASSERT_GT(otherPort, 0);
  ASSERT_NE(otherPort, port);
  WatchingSink otherSink;
  otherSink.flooded = &link;
  CameraLink other(&otherSink);
  other.Initialize(80, 60);
  ASSERT_TRUE(other.Connect("127.0.0.2", otherPort));

  QUdpSocket flooder;
  flooder.setProxy(QNetworkProxy::NoProxy);
  ASSERT_TRUE(flooder.bind(kCameraHost, 0));
  // More than two turns' worth, all of it queued before the receive thread
  // takes any: holding the camera lock holds the assembly (at its first frame
  // start, at the latest). One line a datagram, so that many fit the buffer.
  constexpr int kLinesPerFrame = 60;
  const int frames = 2 * kCameraDatagramsPerTurn / kLinesPerFrame + 4;
  {
    std::lock_guard<std::mutex> held(link.lock());
    for (int f = 0; f < frames; ++f)
      for (int line = 0; line < kLinesPerFrame; ++line) {
        const Datagram d = recordDatagram(80, line, 1, [f](int, int) { return 4000 + f; });
        ASSERT_EQ(flooder.writeDatagram(toBytes(d), kLinkHost, quint16(port)),
                  static_cast<qint64>(d.size()));
      }
    for (const Datagram& d : frameDatagrams(80, [](int, int) { return 6000; }))
      ASSERT_EQ(flooder.writeDatagram(toBytes(d), kLinkHost, quint16(otherPort)),
                static_cast<qint64>(d.size()));
  }
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return link.counters().framesCompleted.load() == uint64_t(frames) &&
           other.counters().framesCompleted.load() == 1u;
  })) << link.counters().framesCompleted.load()
      << " of " << frames << ", other " << other.counters().framesCompleted.load();
  EXPECT_EQ(link.counters().largestDrain.load(), kCameraDatagramsPerTurn);
  EXPECT_EQ(link.counters().framesDroppedIncomplete.load(), 0u);
  // At most two of the flooded socket's turns came before the other's frame.
  EXPECT_GE(otherSink.floodFramesAtAlive.load(), 0);
  EXPECT_LE(otherSink.floodFramesAtAlive.load(), 2 * kCameraDatagramsPerTurn / kLinesPerFrame);
}

// The receive thread may be in the middle of a socket's turn when the link
// lets the socket go: the socket stops its deliveries while it can still take
// them, so a link closed under a steady stream never crashes the program (it
// once did at shutdown, before the plant outputs were switched off).
TEST_F(LinkOverUdp, DisconnectingUnderAStreamOfDatagramsIsSafe) {
  CameraLink link;
  link.Initialize(80, 60);
  std::atomic<bool> streaming{true};
  std::thread camera([&] {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(kCameraHost.toIPv4Address());
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(kLinkHost.toIPv4Address());
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return;
    const std::vector<Datagram> frame = frameDatagrams(80, [](int x, int y) { return x + y; });
    while (streaming.load())
      for (const Datagram& d : frame)
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
  });
  uint64_t completed = 0;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(link.Connect("127.0.0.2", port));
    testsupport::waitUntil([&] { return link.counters().framesCompleted.load() > completed; }, 100);
    completed = link.counters().framesCompleted.load();
    link.Disconnect();
  }
  streaming = false;
  camera.join();
  EXPECT_GT(completed, 0u);  // the stream did reach the link
}
