#pragma once

#include <QByteArray>
#include <array>

#include "camera/SiemensAlarmFrame.h"
#include "camera/SiemensLineData.h"

// The measuring-cycle frame to the Siemens controller, 50 bytes of big-endian
// 16-bit words; every frame carries the latest results of lines 0 to 4.
//   bytes  0-9   average results of lines 0 to 4 (tenths, signed)
//   bytes 10-19  connected flags of cameras index 0 to 4
//   bytes 20-29  alarm-active flags of cameras index 0 to 4
//   bytes 30-39  maximum results of lines 0 to 4 (tenths, signed)
//   bytes 40-41  1
//   bytes 42-43  the line whose cycle has just ended
//   bytes 44-48  0
//   byte  49     1 (the alarm frame carries 2 here)
// The cameras' flags are sent as their low 16 bits (SiemensCamerasOf reads them).
siemensframe::Frame SiemensStatusFrame(const SiemensLineData& lines,
                                       const SiemensCameraStates& cameras, int line);
QByteArray SiemensStatusFrameBytes(const SiemensLineData& lines,
                                   const SiemensCameraStates& cameras, int line);
