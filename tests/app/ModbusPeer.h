#pragma once

#include <modbus.h>

#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <future>

#include "TestSupport.h"
#include "camera/CDlgLive.h"

// A libmodbus client. Its calls block, so each runs on its own thread while
// this thread keeps the view's event loop turning.
class ModbusPeer {
 public:
  // A dropped request costs the response timeout; short keeps the tests quick.
  explicit ModbusPeer(quint16 port, int responseTimeoutMs = 300)
      : ctx_(modbus_new_tcp("127.0.0.1", port)) {
    modbus_set_response_timeout(ctx_, responseTimeoutMs / 1000,
                                static_cast<uint32_t>(responseTimeoutMs % 1000) * 1000);
    connected_ = onPeerThread([this] { return Result{modbus_connect(ctx_), errno, 0}; }).rc == 0;
  }
  ~ModbusPeer() {
    modbus_close(ctx_);
    modbus_free(ctx_);
  }
  bool connected() const { return connected_; }

  struct Result {
    int rc = -1;
    int error = 0;
    uint16_t value = 0;
  };

  // Holding register `address` (ROI in the high byte, kind in the low) of unit `unit`.
  Result read(int unit, int roi, int kind) {
    return onPeerThread([this, unit, roi, kind] {
      Result r;
      if (modbus_set_slave(ctx_, unit) != 0) return r;
      r.rc = modbus_read_registers(ctx_, roi * 256 + kind, 1, &r.value);
      r.error = errno;
      return r;
    });
  }

 private:
  template <typename F>
  static Result onPeerThread(F f) {
    auto done = std::async(std::launch::async, f);
    testsupport::waitUntil(
        [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return done.get();
  }

  modbus_t* ctx_;
  bool connected_ = false;
};

// Linked with no camera behind it (port 0 opens no socket), so its ROI
// results are what a test puts there and a poll of it is answered.
inline void linkWithoutCamera(CDlgLive& unit) {
  unit.m_strIP = QStringLiteral("127.0.0.1");
  unit.m_nPort = 0;
  unit.Relink();
}
