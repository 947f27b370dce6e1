#pragma once

// The camera event: how a link tells its processing unit that something came
// from the camera. Replies are delivered synchronously on the user-interface
// thread, which decodes them; a completed thermal frame (event 10) on the
// camera receive thread, which assembles frames.

// Kept under its historical message number so that logs and tools that know
// it still read the same.
constexpr int WM_CAMERA_EVENT = 0x658;  // WM_USER + 600

namespace cameraevent {

constexpr int kM04 = 0;          // value: byte 8, signed
constexpr int kVisibleWidth = 1;  // value: 320, 640, 800, 1024 or 1600
constexpr int kM03 = 2;          // value: byte 8, signed
constexpr int kC07 = 3;          // value: byte 8, signed
constexpr int kOffset = 4;       // value: new temperature offset x 10, truncated
constexpr int kRange = 5;        // value: range code 0 to 3
constexpr int kCompensation = 6;  // value: 0 or 1
constexpr int kLight = 7;        // value: 1 on, 0 off
constexpr int kAlive = 10;       // a thermal frame is complete, or an "A" reply; value 0
constexpr int kM08 = 11;         // value 0
constexpr int kM23 = 23;         // value: the reply's five-digit number

}  // namespace cameraevent

// Implemented by the owner of a link (the camera processing unit). Called
// with the camera lock released; the owner must not delete the link from
// inside a call.
class CameraEventSink {
 public:
  virtual ~CameraEventSink() = default;
  // A reply's event, on the user-interface thread.
  virtual void OnCameraEvent(int code, int value) = 0;
  // Event 10 (value 0) of a completed thermal frame, on the camera receive
  // thread, thousands of times a second across all cameras: it may only set
  // flags, never block, wait, or reach a window or the event loop. It stops
  // before the link's sockets close.
  virtual void OnFrameAlive() = 0;
};
