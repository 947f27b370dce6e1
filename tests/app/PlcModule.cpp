#include "PlcModule.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kHeaderBytes = 7;  // transaction, protocol, length, unit
constexpr int kMostLength = 253;
constexpr auto kQuietBeforeReplaced = std::chrono::milliseconds(100);

void setReceiveBuffer(int fd, int bytes) {
  if (bytes > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

}  // namespace

struct PlcModule::Context {
  modbus_t* modbus = nullptr;
  modbus_mapping_t* map = nullptr;
};

PlcModule::PlcModule(Options options) : ctx_(new Context), options_(options) {
  // Port 0: the kernel picks a free one, read back from the socket.
  ctx_->modbus = modbus_new_tcp("127.0.0.1", 0);
  ctx_->map = modbus_mapping_new(kCoils, 0, 0, 0);
  if (!ctx_->modbus || !ctx_->map) return;
  listenFd_ = modbus_tcp_listen(ctx_->modbus, 4);
  if (listenFd_ < 0) return;
  // Set on the listener, the buffer holds for a connection from its first
  // byte on, before the module takes it.
  setReceiveBuffer(listenFd_, options_.receiveBufferBytes);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

PlcModule::~PlcModule() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (client_ >= 0) ::close(client_);
  if (listenFd_ >= 0) ::close(listenFd_);
  if (ctx_->map) modbus_mapping_free(ctx_->map);
  if (ctx_->modbus) modbus_free(ctx_->modbus);
  delete ctx_;
}

bool PlcModule::coil(int number) const {
  if (number < 0 || number >= kCoils || !ctx_->map) return false;
  std::lock_guard<std::mutex> hold(lock_);
  return ctx_->map->tab_bits[number] != 0;
}

std::vector<PlcModule::Frame> PlcModule::frames() const {
  std::lock_guard<std::mutex> hold(lock_);
  return frames_;
}

int64_t PlcModule::bytesFrom(int connection) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (connection < 1 || connection > int(read_.size())) return 0;
  return read_[size_t(connection - 1)];
}

void PlcModule::count(ssize_t bytes) {
  if (bytes < 0 && errno == ECONNRESET) ++resets_;
  if (bytes <= 0) return;
  std::lock_guard<std::mutex> hold(lock_);
  if (!read_.empty()) read_.back() += bytes;
}

void PlcModule::hang() {
  hangAsked_ = true;
  while (!hung_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PlcModule::resume() {
  resuming_ = true;
  while (hung_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PlcModule::resetConnection() {
  resetAsked_ = true;
  while (resetAsked_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PlcModule::closeClient(bool reset) {
  if (client_ < 0) return;
  if (reset) {
    const linger now{1, 0};
    setsockopt(client_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  }
  ::close(client_);
  client_ = -1;
}

// One request, whole: its header, then the rest its length names. False
// when the connection has ended (end of file, reset) or sent what is no
// request.
bool PlcModule::readFrame(QByteArray& frame) {
  frame = QByteArray(kHeaderBytes, '\0');
  const ssize_t n = ::recv(client_, frame.data(), kHeaderBytes, MSG_WAITALL);
  count(n);
  if (n != kHeaderBytes) return false;
  const auto* header = reinterpret_cast<const uint8_t*>(frame.constData());
  const int length = (header[4] << 8) | header[5];
  if (length < 2 || length > kMostLength) return false;
  frame.resize(kHeaderBytes + length - 1);
  const ssize_t rest =
      ::recv(client_, frame.data() + kHeaderBytes, size_t(length - 1), MSG_WAITALL);
  count(rest);
  if (options_.acknowledgesAtOnce) {
    const int on = 1;
    setsockopt(client_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
  }
  return rest == length - 1;
}

void PlcModule::serve() {
  while (!stop_) {
    if (resetAsked_) {
      closeClient(true);
      resetAsked_ = false;
    }
    if (hangAsked_.exchange(false)) hung_ = true;
    if (hung_) {
      if (resuming_.exchange(false)) {
        int waiting = 0;
        if (client_ >= 0) ::ioctl(client_, SIOCINQ, &waiting);
        waitingAtResume_ = waiting;
        lastHeard_ = std::chrono::steady_clock::now();
        hung_ = false;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      continue;
    }
    const bool mayTake =
        client_ < 0 || std::chrono::steady_clock::now() - lastHeard_ >= kQuietBeforeReplaced;
    std::vector<pollfd> fds;
    if (client_ >= 0) fds.push_back({client_, POLLIN, 0});
    if (mayTake) fds.push_back({listenFd_, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;

    if (client_ >= 0 && (fds.front().revents & (POLLIN | POLLHUP | POLLERR))) {
      lastHeard_ = std::chrono::steady_clock::now();
      QByteArray request;
      const int resets = resets_;
      if (!readFrame(request)) {
        // A reset behind a frame cut short shows on the read after it.
        char next = 0;
        if (resets_ == resets && ::recv(client_, &next, 1, MSG_DONTWAIT) < 0 && errno == ECONNRESET)
          ++resets_;
        closeClient(false);
        ++closes_;
        continue;
      }
      {
        std::lock_guard<std::mutex> hold(lock_);
        frames_.push_back({connections_, request, std::chrono::steady_clock::now()});
      }
      ++requests_;
      if (!options_.answers) {
        // It still does what it is told, only says nothing.
        const auto* b = reinterpret_cast<const uint8_t*>(request.constData());
        if (request.size() == 12 && b[7] == 0x05 && b[9] < kCoils && b[8] == 0) {
          std::lock_guard<std::mutex> hold(lock_);
          ctx_->map->tab_bits[b[9]] = b[10] == 0xFF ? 1 : 0;
        }
        continue;
      }
      if (options_.answerDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.answerDelayMs));
      std::lock_guard<std::mutex> hold(lock_);
      modbus_set_socket(ctx_->modbus, client_);
      // A reset shows on the first answer after it, when that comes first.
      if (modbus_reply(ctx_->modbus, reinterpret_cast<const uint8_t*>(request.constData()),
                       int(request.size()), ctx_->map) < 0 &&
          errno == ECONNRESET)
        ++resets_;
      continue;
    }
    if (!mayTake || !(fds.back().revents & POLLIN)) continue;
    const int accepted = ::accept(listenFd_, nullptr, nullptr);
    if (accepted < 0) continue;
    // One connection at a time is served; a new one replaces the old, as the
    // controller drops its connection before it makes the next.
    closeClient(false);
    lastHeard_ = std::chrono::steady_clock::now();
    const timeval patience{1, 0};  // a frame is never left half sent
    setsockopt(accepted, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    client_ = accepted;
    std::lock_guard<std::mutex> hold(lock_);
    read_.push_back(0);
    ++connections_;
  }
}
