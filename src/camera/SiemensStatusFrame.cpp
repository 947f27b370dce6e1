/*
 * Packs the stored line results and the camera states passed in into one frame with the alarm
 * frame's word writer; it reads no unit and takes no lock, so the caller gathers the states first.
 */
#include "camera/SiemensStatusFrame.h"

siemensframe::Frame SiemensStatusFrame(const SiemensLineData& lines,
                                       const SiemensCameraStates& cameras, int line) {
  siemensframe::Frame frame{};
  for (int k = 0; k < siemensframe::kCameras; ++k) {
    const SiemensLineData::Line& l = lines.lines[static_cast<size_t>(k)];
    const SiemensCameraState& c = cameras[static_cast<size_t>(k)];
    // A negative result keeps its two's complement form: -5 goes out as FF FB.
    siemensframe::putWord(frame, 2 * k, l.averageResult);
    siemensframe::putWord(frame, 10 + 2 * k, c.connected);
    siemensframe::putWord(frame, 20 + 2 * k, c.alarmActive);
    siemensframe::putWord(frame, 30 + 2 * k, l.maximumResult);
  }
  siemensframe::putWord(frame, 40, 1);
  siemensframe::putWord(frame, 42, line);
  frame[49] = 1;
  return frame;
}

QByteArray SiemensStatusFrameBytes(const SiemensLineData& lines,
                                   const SiemensCameraStates& cameras, int line) {
  const auto frame = SiemensStatusFrame(lines, cameras, line);
  return QByteArray(reinterpret_cast<const char*>(frame.data()), siemensframe::kBytes);
}
