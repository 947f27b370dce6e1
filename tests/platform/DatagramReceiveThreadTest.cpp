// The receive thread against real loopback sockets: what a sink is handed,
// and that removing a socket waits for the delivery under way and ends them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/DatagramReceiveThread.h"
#include "platform/SenderFilter.h"
#include "platform/UdpReceiveSocket.h"

namespace {

using std::chrono::milliseconds;

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));

// Waits (bounded, never measured) until pred() holds.
template <typename Pred>
bool eventually(Pred pred) {
  for (int i = 0; i < 1000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return pred();
}

int boundPort(const UdpReceiveSocket& socket) {
  sockaddr_in local{};
  socklen_t bytes = sizeof local;
  getsockname(socket.descriptor(), reinterpret_cast<sockaddr*>(&local), &bytes);
  return ntohs(local.sin_port);
}

void sendTo(int port, const std::vector<uint8_t>& bytes) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  close(fd);
}

// Keeps what each datagram looked like, up to the read size plus one byte.
struct KeepingSink : DatagramSink {
  explicit KeepingSink(int readBytes) : readBytes(readBytes) {}
  void OnDatagram(const uint8_t* data, int length, const sockaddr* from) override {
    std::lock_guard<std::mutex> lock(m);
    if (length >= 0) datagrams.emplace_back(data, data + readBytes + 1);
    lengths.push_back(length);
    fromLoopback.push_back(SenderAddress(kLoopback).matches(from));
  }
  void OnTurnDrained(int) override {}
  size_t count() {
    std::lock_guard<std::mutex> lock(m);
    return lengths.size();
  }
  const int readBytes;
  std::mutex m;
  std::vector<std::vector<uint8_t>> datagrams;
  std::vector<int> lengths;
  std::vector<bool> fromLoopback;
};

}  // namespace

// A long datagram is cut to the read size; the buffer is zero past the end of
// every datagram, also where an earlier, longer one wrote.
TEST(DatagramReceiveThread, DatagramsAreCutToTheReadSizeAndZeroPastTheirEnd) {
  UdpReceiveSocket socket;
  ASSERT_TRUE(socket.bind(kLoopback, 0));
  constexpr int kRead = 100;
  KeepingSink sink(kRead);
  DatagramReceiveThread receiver;
  ASSERT_NE(receiver.add(socket.descriptor(), kRead, &sink), 0u);
  const int port = boundPort(socket);
  sendTo(port, std::vector<uint8_t>(150, 0xAA));
  sendTo(port, std::vector<uint8_t>(10, 0x55));
  sendTo(port, {});
  ASSERT_TRUE(eventually([&] { return sink.count() == 3; }));

  std::lock_guard<std::mutex> lock(sink.m);
  EXPECT_EQ(sink.lengths, (std::vector<int>{kRead, 10, 0}));
  EXPECT_EQ(sink.fromLoopback, (std::vector<bool>{true, true, true}));
  std::vector<uint8_t> cut(kRead, 0xAA);
  cut.push_back(0);
  EXPECT_EQ(sink.datagrams[0], cut);
  std::vector<uint8_t> shorter(kRead + 1, 0);
  std::fill(shorter.begin(), shorter.begin() + 10, 0x55);
  EXPECT_EQ(sink.datagrams[1], shorter);
  EXPECT_EQ(sink.datagrams[2], std::vector<uint8_t>(kRead + 1, 0));
}

// Holds its first delivery until the test opens the gate.
struct GateSink : DatagramSink {
  void OnDatagram(const uint8_t*, int, const sockaddr*) override {
    std::unique_lock<std::mutex> lock(m);
    ++deliveries;
    inside = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return open; });
    inside = false;
  }
  void OnTurnDrained(int) override {}
  std::mutex m;
  std::condition_variable changed;
  bool open = false;
  bool inside = false;
  int deliveries = 0;
};

// Removing a socket returns only once the delivery under way is over, and no
// delivery starts afterwards, though datagrams keep coming.
TEST(DatagramReceiveThread, RemoveWaitsForTheDeliveryUnderWayAndEndsThem) {
  UdpReceiveSocket socket, marker;
  ASSERT_TRUE(socket.bind(kLoopback, 0));
  ASSERT_TRUE(marker.bind(kLoopback, 0));
  GateSink gate;
  KeepingSink markers(16);
  DatagramReceiveThread receiver;
  const uint64_t registration = receiver.add(socket.descriptor(), 16, &gate);
  ASSERT_NE(registration, 0u);
  ASSERT_NE(receiver.add(marker.descriptor(), 16, &markers), 0u);
  sendTo(boundPort(socket), {1});
  {
    std::unique_lock<std::mutex> lock(gate.m);
    ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(5), [&] { return gate.inside; }));
  }

  std::atomic<bool> calling{false};
  bool insideWhenReturned = true;
  std::thread remover([&] {
    calling = true;
    receiver.remove(registration);
    std::lock_guard<std::mutex> lock(gate.m);
    insideWhenReturned = gate.inside;
  });
  ASSERT_TRUE(eventually([&] { return calling.load(); }));
  // Room for a remove that did not wait to return while still inside.
  std::this_thread::sleep_for(milliseconds(50));
  {
    std::lock_guard<std::mutex> lock(gate.m);
    gate.open = true;
  }
  gate.changed.notify_all();
  remover.join();
  EXPECT_FALSE(insideWhenReturned);

  // Sent to the removed socket before the marker: handled by now, had it
  // still been served.
  sendTo(boundPort(socket), {2});
  sendTo(boundPort(marker), {3});
  ASSERT_TRUE(eventually([&] { return markers.count() == 1; }));
  std::lock_guard<std::mutex> lock(gate.m);
  EXPECT_EQ(gate.deliveries, 1);
}

TEST(DatagramReceiveThread, SocketsBindOnePortOnce) {
  UdpReceiveSocket first, second;
  ASSERT_TRUE(first.bind(kLoopback, 0));
  const int port = boundPort(first);
  EXPECT_FALSE(second.bind(kLoopback, port));
  EXPECT_EQ(second.descriptor(), -1);
  EXPECT_FALSE(second.bind(QHostAddress(QHostAddress::AnyIPv4), port));
  first.close();
  EXPECT_TRUE(second.bind(kLoopback, port));
}
