#pragma once

#include <QByteArray>
#include <array>

#include "camera/SiemensAlarmFrame.h"
#include "camera/SiemensLineData.h"

class ViewRecord;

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
struct SiemensCameraFlags {
  int connected = 0;    // low 16 bits are sent
  int alarmActive = 0;
};
using SiemensCameraFlagSet = std::array<SiemensCameraFlags, siemensframe::kCameras>;

siemensframe::Frame SiemensStatusFrame(const SiemensLineData& lines,
                                       const SiemensCameraFlagSet& cameras, int line);
QByteArray SiemensStatusFrameBytes(const SiemensLineData& lines,
                                   const SiemensCameraFlagSet& cameras, int line);

// Cameras index 0 to 4, each read under its own lock in turn; a missing unit
// counts as 0 and 0.
SiemensCameraFlagSet SiemensCameraFlagsOf(const ViewRecord& view);
