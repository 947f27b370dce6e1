#pragma once

#include <QLibrary>
#include <array>
#include <cstdint>

// The three 6-byte patterns the lamp library accepts.
using LampPattern = std::array<uint8_t, 6>;
inline constexpr LampPattern kLampNormal{0x00, 0x00, 0x01, 0x64, 0x64, 0x00};
inline constexpr LampPattern kLampWarning{0x00, 0x01, 0x00, 0x64, 0x64, 0x01};
inline constexpr LampPattern kLampDanger{0x01, 0x00, 0x00, 0x64, 0x64, 0x03};

// The USB tower lamp, driven through its vendor library loaded at run time
// with the entry points Usb_Qu_Open, Usb_Qu_Close and Usb_Qu_write. The
// library is "quvc" on the library path, or the file YRALUMET_LAMP_LIBRARY
// names. Without the library every call does nothing; the library's results
// are not looked at. UI thread only.
class TowerLamp {
 public:
  TowerLamp();
  virtual ~TowerLamp();
  TowerLamp(const TowerLamp&) = delete;
  TowerLamp& operator=(const TowerLamp&) = delete;

  virtual void Open();
  virtual void Write(const LampPattern& pattern);
  virtual void Close();

  bool libraryLoaded() const { return open_ != nullptr; }

 private:
  using OpenFn = int (*)();
  using CloseFn = int (*)();
  using WriteFn = int (*)(int, int, unsigned char*);

  QLibrary library_;
  OpenFn open_ = nullptr;
  CloseFn close_ = nullptr;
  WriteFn write_ = nullptr;
};
