#pragma once

#include <QtGlobal>
#include <optional>

// TCP ports the plant fixes. Tests and demos move them with environment
// variables (YRALUMET_LINE_PORT, YRALUMET_PLC_PORT, YRALUMET_SIEMENS_PORT) or
// by handing the view another set; 0 lets the system choose a free port.
struct LinkPorts {
  quint16 lineServer = 2001;  // input-line server
  quint16 plc = 502;          // PLC I/O module (Modbus-TCP)
  quint16 siemens = 3000;     // Siemens controller

  static LinkPorts fromEnvironment();
};

// A port number from the settings file; none when it is outside 0 to 65535
// (a cast would quietly turn 70000 into another port).
inline std::optional<quint16> settingPort(int value) {
  if (value < 0 || value > 65535) return std::nullopt;
  return static_cast<quint16>(value);
}
