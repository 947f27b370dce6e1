#pragma once

#include <array>
#include <cstdint>
#include <memory>

struct hid_device_;

// The USB HID signal device (vendor 0x10F7), spoken to with 9-byte output
// reports 00 55 AA <command> p1..p5. Looked for on the first command and again
// after a failed write. UI thread only; each command waits 20 ms first, as the
// device needs between reports.
class SignalDevice {
 public:
  static constexpr uint16_t kVendorId = 0x10F7;
  static constexpr uint16_t kProductId = 0x0261;
  static constexpr int kReportBytes = 9;
  using Report = std::array<uint8_t, kReportBytes>;

  SignalDevice();
  virtual ~SignalDevice();
  SignalDevice(const SignalDevice&) = delete;
  SignalDevice& operator=(const SignalDevice&) = delete;

  static Report BuildReport(char command, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4,
                            uint8_t p5);

  // Returns whether the device is open after the command.
  virtual bool SendSignalCommand(uint16_t productId, char command, uint8_t p1, uint8_t p2,
                                 uint8_t p3, uint8_t p4, uint8_t p5);
  bool SignalDeviceOn(uint16_t productId = kProductId);   // 'G' 1
  bool SignalDeviceOff(uint16_t productId = kProductId);  // 'G' 0
  bool SendSignalPattern(uint16_t productId, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4,
                         uint8_t p5);  // 'E'

  bool OpenSignalDevice(uint16_t productId);
  bool isOpen() const { return device_ != nullptr; }

 private:
  struct Closer {
    void operator()(hid_device_* device) const;
  };
  std::unique_ptr<hid_device_, Closer> device_;
};
