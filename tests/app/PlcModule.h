#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// The PLC I/O module played by libmodbus: a Modbus-TCP server on 127.0.0.1
// with eight coils, answering every request as the module does, on a thread
// of its own. It takes one connection after another (each Link makes a new
// one) and keeps the coils across them, as the module's outputs stay as they
// were set whatever happens to the connection.
class PlcModule {
 public:
  static constexpr int kCoils = 8;

  PlcModule();
  ~PlcModule();
  PlcModule(const PlcModule&) = delete;
  PlcModule& operator=(const PlcModule&) = delete;

  // 0 when no port could be had.
  uint16_t port() const { return port_; }
  bool coil(int number) const;
  // Requests answered, and connections taken, so far.
  int requests() const { return requests_; }
  int connections() const { return connections_; }
  // Connections the controller closed (end of file or reset).
  int closes() const { return closes_; }

 private:
  void serve();

  struct Context;
  Context* ctx_ = nullptr;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  mutable std::mutex lock_;
  std::atomic<int> requests_{0};
  std::atomic<int> connections_{0};
  std::atomic<int> closes_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
