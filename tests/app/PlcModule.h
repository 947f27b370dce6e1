#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <QByteArray>

// The PLC I/O module played by libmodbus: a Modbus-TCP server on 127.0.0.1
// with eight coils, answering every request as the module does, on a thread
// of its own. It takes one connection after another (each Link makes a new
// one) and keeps the coils across them, as the module's outputs stay as they
// were set whatever happens to the connection. A connection waiting to be
// taken replaces the one served only once that one has ended or stayed
// quiet for a while, so what an old connection still carries is read first.
//
// Every request is logged with the connection it came on. The module can
// answer late or not at all, hang (neither read nor take connections) and go
// on, and reset its connection.
class PlcModule {
 public:
  static constexpr int kCoils = 8;

  struct Options {
    int answerDelayMs = 0;
    bool answers = true;
    // The receive buffer of its connections (0: the system's): small, a
    // module that stops reading soon stops taking frames at all.
    int receiveBufferBytes = 0;
    // Acknowledges every frame at once, as its kernel does for frames a
    // second apart (tests that step the seconds faster would otherwise see
    // delayed acknowledgements).
    bool acknowledgesAtOnce = false;
  };
  struct Frame {
    int connection = 0;  // 1 for the first connection taken, and so on
    QByteArray bytes;
    std::chrono::steady_clock::time_point at{};  // when it was read whole
  };

  PlcModule() : PlcModule(Options{}) {}
  explicit PlcModule(Options options);
  ~PlcModule();
  PlcModule(const PlcModule&) = delete;
  PlcModule& operator=(const PlcModule&) = delete;

  // 0 when no port could be had.
  uint16_t port() const { return port_; }
  bool coil(int number) const;
  // Requests taken, and connections taken, so far.
  int requests() const { return requests_; }
  int connections() const { return connections_; }
  // Connections the controller closed (end of file or reset), and of those
  // the ones it reset.
  int closes() const { return closes_; }
  int resets() const { return resets_; }
  std::vector<Frame> frames() const;
  // Every byte read from connection n (from 1), a frame cut short included.
  int64_t bytesFrom(int connection) const;

  // Hangs: reads nothing and takes no connection until resume(), which
  // notes how many bytes then wait in the served connection's receive
  // buffer (what the controller had handed over while it hung).
  void hang();
  void resume();
  int waitingAtResume() const { return waitingAtResume_; }
  // Resets the connection served now (a close with a zero linger time).
  void resetConnection();

 private:
  void serve();
  bool readFrame(QByteArray& frame);
  void count(ssize_t bytes);
  void closeClient(bool reset);

  struct Context;
  Context* ctx_ = nullptr;
  const Options options_;
  int listenFd_ = -1;
  int client_ = -1;                                    // serving thread only
  std::chrono::steady_clock::time_point lastHeard_{};  // serving thread only
  uint16_t port_ = 0;
  mutable std::mutex lock_;
  std::vector<Frame> frames_;  // under lock_
  std::vector<int64_t> read_;  // under lock_, one per connection taken
  std::atomic<int> requests_{0};
  std::atomic<int> connections_{0};
  std::atomic<int> closes_{0};
  std::atomic<int> resets_{0};
  std::atomic<bool> hangAsked_{false};
  std::atomic<bool> hung_{false};
  std::atomic<bool> resuming_{false};
  std::atomic<bool> resetAsked_{false};
  std::atomic<int> waitingAtResume_{-1};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
