/*
 * Finds the HID signal device and writes fixed-size reports to it. The on, off and pattern calls
 * all go through SendSignalCommand, which opens the device if none is held, pauses, then builds
 * and writes one report. The handle is the only state kept between calls: a failed write drops it,
 * so the next command searches again.
 */
#include "links/SignalDevice.h"

#include <hidapi.h>

#include <chrono>
#include <thread>

namespace {

constexpr auto kCommandPause = std::chrono::milliseconds(20);

bool hidReady() {
  // Runs once per process; a failed initialisation is remembered and not tried again.
  static const bool ready = hid_init() == 0;
  return ready;
}

}  // namespace

void SignalDevice::Closer::operator()(hid_device_* device) const { hid_close(device); }

SignalDevice::SignalDevice() = default;
SignalDevice::~SignalDevice() = default;

SignalDevice::Report SignalDevice::BuildReport(char command, uint8_t p1, uint8_t p2, uint8_t p3,
                                               uint8_t p4, uint8_t p5) {
  // hidapi takes the first byte as the report ID, 0 for a device without numbered reports. 'G'
  // with p1 = 1 becomes 00 55 AA 47 01 00 00 00 00.
  return {0x00, 0x55, 0xAA, static_cast<uint8_t>(command), p1, p2, p3, p4, p5};
}

bool SignalDevice::OpenSignalDevice(uint16_t productId) {
  device_.reset();
  if (!hidReady()) return false;
  hid_device_info* list = hid_enumerate(kVendorId, productId);
  for (hid_device_info* info = list; info; info = info->next) {
    // hid_enumerate treats a zero ID as a wildcard, so both IDs are compared again here.
    if (info->vendor_id != kVendorId || info->product_id != productId || !info->path) continue;
    if (hid_device* device = hid_open_path(info->path)) {
      device_.reset(device);
      break;
    }
  }
  // Freed only after the loop, since each path belongs to the list.
  hid_free_enumeration(list);
  return device_ != nullptr;
}

bool SignalDevice::SendSignalCommand(uint16_t productId, char command, uint8_t p1, uint8_t p2,
                                     uint8_t p3, uint8_t p4, uint8_t p5) {
  // Without a device there is nothing to pace: the per-second outputs must
  // not hold the window for the device's pause when none is plugged in.
  if (!device_ && !OpenSignalDevice(productId)) return false;
  std::this_thread::sleep_for(kCommandPause);
  const Report report = BuildReport(command, p1, p2, p3, p4, p5);
  // A failed write means the device went away: look for it again next time.
  if (hid_write(device_.get(), report.data(), report.size()) < 0) device_.reset();
  return device_ != nullptr;
}

bool SignalDevice::SignalDeviceOn(uint16_t productId) {
  return SendSignalCommand(productId, 'G', 1, 0, 0, 0, 0);
}

bool SignalDevice::SignalDeviceOff(uint16_t productId) {
  return SendSignalCommand(productId, 'G', 0, 0, 0, 0, 0);
}

bool SignalDevice::SendSignalPattern(uint16_t productId, uint8_t p1, uint8_t p2, uint8_t p3,
                                     uint8_t p4, uint8_t p5) {
  return SendSignalCommand(productId, 'E', p1, p2, p3, p4, p5);
}
