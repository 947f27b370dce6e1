#include "platform/DatagramReceiveThread.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint64_t kWakeRegistration = 0;
constexpr int kEventsPerWait = 64;

}  // namespace

// The buffers of one turn, the receive thread's own: each datagram lands in a
// buffer of which only what the previous datagram wrote needs clearing.
struct DatagramReceiveThread::Batch {
  static constexpr int kBufferBytes = kMaxReadBytes + 1;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(static_cast<size_t>(kBatch) * kBufferBytes, 0);
  int dirty[kBatch] = {};
  mmsghdr messages[kBatch] = {};
  iovec vectors[kBatch] = {};
  sockaddr_storage senders[kBatch] = {};

  uint8_t* buffer(int k) { return bytes.data() + static_cast<size_t>(k) * kBufferBytes; }

  void prepare(int count, int readBytes) {
    for (int k = 0; k < count; ++k) {
      std::memset(buffer(k), 0, static_cast<size_t>(dirty[k]));
      dirty[k] = 0;
      vectors[k] = {buffer(k), static_cast<size_t>(readBytes)};
      msghdr& h = messages[k].msg_hdr;
      h = msghdr{};
      h.msg_name = &senders[k];
      h.msg_namelen = sizeof senders[k];
      h.msg_iov = &vectors[k];
      h.msg_iovlen = 1;
      messages[k].msg_len = 0;
    }
  }
};

DatagramReceiveThread& DatagramReceiveThread::shared() {
  // Never destroyed: a stop that runs while the process ends (after the
  // globals made since start-up are gone) still detaches sockets from it.
  // The thread ends with the process.
  static DatagramReceiveThread* const thread = new DatagramReceiveThread;
  return *thread;
}

DatagramReceiveThread::DatagramReceiveThread() = default;

DatagramReceiveThread::~DatagramReceiveThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  if (wake_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (epoll_ >= 0) ::close(epoll_);
  if (wake_ >= 0) ::close(wake_);
}

void DatagramReceiveThread::start() {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || wake_ < 0) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kWakeRegistration;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) != 0) return;
  thread_ = std::thread([this] { loop(); });
}

uint64_t DatagramReceiveThread::add(int fd, int readBytes, DatagramSink* sink) {
  if (fd < 0 || !sink || readBytes < 1 || readBytes > kMaxReadBytes) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return 0;
  if (!thread_.joinable()) start();
  if (!thread_.joinable()) return 0;
  const uint64_t registration = nextRegistration_++;
  auto entry = std::make_shared<Entry>();
  entry->fd = fd;
  entry->readBytes = readBytes;
  entry->sink = sink;
  epoll_event event{};
  event.events = EPOLLIN;
  // The registration, not the descriptor: a descriptor closed and reused by
  // a new socket must not receive what the epoll wait reported for the old.
  event.data.u64 = registration;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) return 0;
  entries_.emplace(registration, std::move(entry));
  return registration;
}

void DatagramReceiveThread::remove(uint64_t registration) {
  if (registration == 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  const auto it = entries_.find(registration);
  if (it == entries_.end()) return;
  const std::shared_ptr<Entry> entry = it->second;
  entries_.erase(it);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, entry->fd, nullptr);
  entry->removed = true;
  // From inside its own sink the turn ends at the next datagram.
  if (std::this_thread::get_id() == thread_.get_id()) return;
  idle_.wait(lock, [&] { return !entry->busy; });
}

void DatagramReceiveThread::loop() {
  pthread_setname_np(pthread_self(), "camera receive");
  auto batch = std::make_unique<Batch>();
  epoll_event events[kEventsPerWait];
  for (;;) {
    const int ready = ::epoll_wait(epoll_, events, kEventsPerWait, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < ready; ++i) {
      const uint64_t registration = events[i].data.u64;
      std::shared_ptr<Entry> entry;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        if (registration == kWakeRegistration) continue;
        const auto it = entries_.find(registration);
        // Removed after the wait reported it.
        if (it == entries_.end()) continue;
        entry = it->second;
        entry->busy = true;
      }
      try {
        serve(*entry, *batch);
      } catch (...) {
        // A sink that fails loses that turn only; the socket stays served.
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        entry->busy = false;
      }
      idle_.notify_all();
    }
  }
}

void DatagramReceiveThread::serve(Entry& entry, Batch& batch) {
  int taken = 0;
  bool failed = false;
  while (taken < kDatagramsPerTurn) {
    const int want = std::min(kBatch, kDatagramsPerTurn - taken);
    batch.prepare(want, entry.readBytes);
    const int got =
        ::recvmmsg(entry.fd, batch.messages, static_cast<unsigned>(want), MSG_DONTWAIT, nullptr);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Nothing left is the end of the turn; any other failure is passed on
      // once, so the sink treats it as any failed read.
      failed = errno != EAGAIN && errno != EWOULDBLOCK;
      break;
    }
    for (int k = 0; k < got; ++k) {
      const int length = static_cast<int>(batch.messages[k].msg_len);
      batch.dirty[k] = length;
      entry.sink->OnDatagram(batch.buffer(k), length,
                             reinterpret_cast<const sockaddr*>(&batch.senders[k]));
      if (entry.removed) return;
    }
    taken += got;
    // A short batch emptied the socket; what arrives meanwhile wakes the next
    // wait.
    if (got < want) break;
  }
  if (failed) {
    batch.prepare(1, entry.readBytes);
    entry.sink->OnDatagram(batch.buffer(0), -1, nullptr);
    if (entry.removed) return;
  }
  entry.sink->OnTurnDrained(taken);
}
