/*
 * Relays bytes between clients and a local server from one thread that polls the listening socket
 * and both sockets of each pair. Client bytes are gathered until a message is whole, then go
 * through toServer, which forwards them or parks them in the pair's held buffer; server bytes are
 * relayed unparsed. Callers on other threads only arm an action under lock_, and the next commit
 * on whichever connection takes it and disarms it. A false return from a handler makes run close
 * and erase the pair.
 */
#include "PgCommitProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// Startup-phase requests that the server answers with one byte, after which
// the real startup message follows.
constexpr uint32_t kSslRequest = 80877103;
constexpr uint32_t kGssRequest = 80877104;
constexpr int kMostMessageBytes = 1 << 24;

// The bytes are read as unsigned so that values from 0x80 up do not sign-extend: 00 00 01 02 gives
// 258. The caller makes sure that four bytes exist from at on.
uint32_t bigEndian32(const QByteArray& bytes, int at) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

bool sendAll(int fd, const QByteArray& bytes) {
  qsizetype sent = 0;
  // send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a
  // closed peer into a false return instead of a SIGPIPE that could end the process.
  while (sent < bytes.size()) {
    const ssize_t n =
        ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

// A simple query, or the statement of an extended one, that commits.
bool isCommit(const QByteArray& message) {
  return (message.startsWith('Q') || message.startsWith('P')) &&
         message.mid(5).toUpper().contains("COMMIT");
}

}  // namespace

PgCommitProxy::PgCommitProxy(uint16_t serverPort) : serverPort_(serverPort) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(listenFd_, 8) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&at), &length) != 0)
    return;
  // Bound to port 0, the socket got a free port from the system. After a failure above, port_
  // stays 0 and no thread starts.
  port_ = ntohs(at.sin_port);
  thread_ = std::thread([this] { run(); });
}

PgCommitProxy::~PgCommitProxy() {
  // The thread must end before the sockets close, since it uses pairs_ and the descriptors without
  // a lock.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (Pair& pair : pairs_)
    for (int fd : {pair.client, pair.server}) ::close(fd);
  if (listenFd_ >= 0) ::close(listenFd_);
}

void PgCommitProxy::holdNextCommit(std::chrono::milliseconds hold) {
  std::lock_guard<std::mutex> guard(lock_);
  armed_ = Armed::kHold;
  hold_ = hold;
}

void PgCommitProxy::cutAfterNextCommit() {
  std::lock_guard<std::mutex> guard(lock_);
  armed_ = Armed::kCut;
}

void PgCommitProxy::run() {
  while (!stop_) {
    std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
    for (const Pair& pair : pairs_) {
      fds.push_back({pair.client, POLLIN, 0});
      fds.push_back({pair.server, POLLIN, 0});
    }
    ::poll(fds.data(), fds.size(), 5);
    if (fds[0].revents & POLLIN) accept();
    size_t k = 1;
    const Clock::time_point now = Clock::now();
    for (auto it = pairs_.begin(); it != pairs_.end(); k += 2) {
      bool open = true;
      // accept may have just appended a pair that was not polled; it has no entries in fds and
      // waits for the next pass. k moves by two even when a pair is erased, which keeps it in step
      // with fds.
      if (k + 1 < fds.size()) {
        if (fds[k].revents) open = fromClient(*it);
        if (open && fds[k + 1].revents) open = fromServer(*it);
      }
      if (open && !it->held.isEmpty() && now >= it->heldUntil) {
        open = sendAll(it->server, it->held);
        it->held.clear();
      }
      if (open) {
        ++it;
        continue;
      }
      for (int fd : {it->client, it->server}) ::close(fd);
      it = pairs_.erase(it);
    }
  }
}

void PgCommitProxy::accept() {
  const int client = ::accept(listenFd_, nullptr, nullptr);
  if (client < 0) return;
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(serverPort_);
  if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    ::close(client);
    if (server >= 0) ::close(server);
    return;
  }
  Pair pair;
  pair.client = client;
  pair.server = server;
  pairs_.push_back(std::move(pair));
}

bool PgCommitProxy::fromClient(Pair& pair) {
  char buffer[8192];
  const ssize_t n = ::recv(pair.client, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  pair.fromClient.append(buffer, int(n));
  // Whole messages, one at a time: the startup phase's carry no type byte.
  for (;;) {
    const int header = pair.started ? 5 : 4;
    if (pair.fromClient.size() < header) return true;
    const uint32_t length = bigEndian32(pair.fromClient, header - 4);
    // The length field counts itself but not the type byte: a length of 11 makes 12 bytes once
    // started and 11 before. The 64-bit sum cannot wrap.
    const qint64 size = qint64(length) + header - 4;
    // A length below 4 would not cover its own field, and 0 in the startup phase would remove
    // nothing and loop forever.
    if (length < 4 || size > kMostMessageBytes) return false;
    if (pair.fromClient.size() < size) return true;
    const QByteArray message = pair.fromClient.left(size);
    pair.fromClient.remove(0, size);
    bool commit = false;
    if (!pair.started) {
      const uint32_t code = size >= 8 ? bigEndian32(message, 4) : 0;
      // An SSL or GSS request leaves started false, so the next message is again read without a
      // type byte.
      pair.started = code != kSslRequest && code != kGssRequest;
    } else {
      commit = isCommit(message);
    }
    if (!toServer(pair, message, commit)) return false;
  }
}

bool PgCommitProxy::toServer(Pair& pair, const QByteArray& message, bool commit) {
  if (commit) {
    ++commits_;
    std::lock_guard<std::mutex> guard(lock_);
    if (armed_ == Armed::kHold) {
      pair.heldUntil = Clock::now() + hold_;
      pair.held = message;
      armed_ = Armed::kNothing;
      return true;
    }
    if (armed_ == Armed::kCut) {
      pair.cutOnAnswer = true;
      armed_ = Armed::kNothing;
    }
  }
  // Behind a held COMMIT everything waits its turn.
  if (!pair.held.isEmpty()) {
    pair.held += message;
    return true;
  }
  return sendAll(pair.server, message);
}

bool PgCommitProxy::fromServer(Pair& pair) {
  char buffer[8192];
  const ssize_t n = ::recv(pair.server, buffer, sizeof buffer, 0);
  // The server has answered the COMMIT, so it has kept the row.
  if (n <= 0 || pair.cutOnAnswer) return false;
  return sendAll(pair.client, QByteArray(buffer, int(n)));
}
