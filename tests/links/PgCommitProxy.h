#pragma once

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

// A TCP proxy on 127.0.0.1 in front of a PostgreSQL server, on a thread of
// its own, that reads the client's half of the protocol message by message
// and can stand in the way of one COMMIT: hold it for a while before the
// server gets it (as a server stuck flushing its log holds the answer), or
// let the server commit and then cut the connection before the answer
// reaches the client (as a network that fails at that moment does). All
// else passes through as it comes.
class PgCommitProxy {
 public:
  explicit PgCommitProxy(uint16_t serverPort);
  ~PgCommitProxy();
  PgCommitProxy(const PgCommitProxy&) = delete;
  PgCommitProxy& operator=(const PgCommitProxy&) = delete;

  // 0 when no port could be had.
  uint16_t port() const { return port_; }
  // The next COMMIT, and whatever the client sends after it, reaches the
  // server `hold` after the COMMIT came.
  void holdNextCommit(std::chrono::milliseconds hold);
  // The next COMMIT goes on; once the server answers it, both sides of that
  // connection are closed and the answer is dropped.
  void cutAfterNextCommit();
  // COMMITs the clients have sent.
  int commits() const { return commits_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Pair {
    int client = -1;
    int server = -1;
    QByteArray fromClient;  // the start of a message not whole yet
    bool started = false;   // the startup message has passed
    QByteArray held;        // from a held COMMIT on
    Clock::time_point heldUntil{};
    bool cutOnAnswer = false;
  };
  enum class Armed { kNothing, kHold, kCut };

  void run();
  void accept();
  // False once the pair is done with.
  bool fromClient(Pair& pair);
  bool fromServer(Pair& pair);
  bool toServer(Pair& pair, const QByteArray& message, bool commit);

  int listenFd_ = -1;
  uint16_t serverPort_;
  uint16_t port_ = 0;
  std::list<Pair> pairs_;  // proxy thread only
  std::mutex lock_;
  Armed armed_ = Armed::kNothing;  // under lock_
  std::chrono::milliseconds hold_{0};
  std::atomic<int> commits_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
