#pragma once

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

// What a socket served by the receive thread hands its datagrams to. Called
// on the receive thread only, one socket at a time.
class DatagramSink {
 public:
  virtual ~DatagramSink() = default;
  // One datagram, in a zero-filled buffer at least one byte longer than the
  // socket's read size (so `data[length]` is 0), cut to that read size;
  // `from` is its sender. `length` is -1 once for a read that failed other
  // than for want of data (with `from` null).
  virtual void OnDatagram(const uint8_t* data, int length, const sockaddr* from) = 0;
  // This many datagrams were handed over in this turn (0 to kDatagramsPerTurn).
  virtual void OnTurnDrained(int datagrams) = 0;
};

// One thread ("camera receive") that reads every registered UDP socket: it
// waits on all of them at once (epoll), and on each turn reads each ready
// socket in batches (recvmmsg), at most kDatagramsPerTurn datagrams a socket,
// so a socket that is flooded cannot hold the others' datagrams back; what it
// leaves is read on the next turns.
//
// remove() returns once the socket's deliveries are over: none runs then and
// none starts afterwards. It waits at most for the batch of that socket in
// progress, never for a peer.
class DatagramReceiveThread {
 public:
  // More than a frame of the largest sensor (144 datagrams).
  static constexpr int kDatagramsPerTurn = 256;
  // Datagrams one read takes; a turn of a busy socket is a few such reads.
  static constexpr int kBatch = 32;
  // The largest read size a socket may ask for.
  static constexpr int kMaxReadBytes = 4096;

  // The process's receive thread, started at the first add(); it lives as
  // long as the process.
  static DatagramReceiveThread& shared();

  DatagramReceiveThread();
  ~DatagramReceiveThread();
  DatagramReceiveThread(const DatagramReceiveThread&) = delete;
  DatagramReceiveThread& operator=(const DatagramReceiveThread&) = delete;

  // Starts serving `fd` (a bound, non-blocking UDP socket): datagrams of up to
  // `readBytes` (at most kMaxReadBytes) go to `sink` until remove(). Returns
  // the registration (never 0), or 0 when the socket cannot be watched.
  uint64_t add(int fd, int readBytes, DatagramSink* sink);
  // Stops serving a registration; 0 and unknown ones are ignored. Safe from
  // any thread, also from inside the sink (it then does not wait for itself).
  void remove(uint64_t registration);

 private:
  struct Entry {
    int fd = -1;
    int readBytes = 0;
    DatagramSink* sink = nullptr;
    bool busy = false;  // a turn of this socket is under way (mutex_)
    std::atomic<bool> removed{false};
  };
  struct Batch;

  void start();
  void loop();
  void serve(Entry& entry, Batch& batch);

  std::mutex mutex_;
  std::condition_variable idle_;
  std::unordered_map<uint64_t, std::shared_ptr<Entry>> entries_;
  uint64_t nextRegistration_ = 1;
  int epoll_ = -1;
  int wake_ = -1;  // eventfd that ends the loop
  bool stopping_ = false;
  std::thread thread_;
};
