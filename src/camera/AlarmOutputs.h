#pragma once

#include <QByteArray>
#include <QString>
#include <array>

#include "camera/SmsSendResult.h"

// What the camera units ask of the windows and plant links: the alarm actions,
// the drawing of each unit tick and the notices on their recordings. The
// application implements it and sets it in the view record (null there:
// nowhere).
//
// Every call is made on the user-interface thread: a worker hands its request
// over with postToUi and never calls these directly. None may hold that thread
// on a slow peer: an implementation that talks to a device or a server queues
// the work and returns at once; the unit never waits for an answer.
class AlarmOutputs {
 public:
  // A camera's database row: maximum, minimum and average of ROI 1, of ROI 2
  // and of ROI 3, in that order, degrees. A value the unit has no result for
  // is -100.0, never a NaN.
  using RoiTemperatures = std::array<float, 9>;

  virtual ~AlarmOutputs() = default;
  // The checker device: `value` is camera index + 700, `on` switches it on.
  virtual void SendCheckerSwitch(int value, bool on) = 0;
  // "ALARM" to every connected Modbus client, when an event recording starts.
  virtual void SendAlarmToLinks() = 0;

  // The calls below do nothing unless overridden, so that a run without
  // windows or plant links (the load benchmark, tests) overrides only what it
  // watches. The application overrides them all.

  // Each tick of a linked, connected camera that has a main-grid cell: the
  // grid draws that camera (CDlgView::DrawCamera copies under the unit's lock).
  virtual void DrawCamera(int /*cameraIndex*/) {}
  // The same for a camera with a cell in the second monitoring window; the
  // application draws it only while that window is visible.
  virtual void DrawSubCamera(int /*cameraIndex*/) {}
  // An alarming camera's tick with SIMENS_USE on, once every 601 ticks of the
  // alarm: the 50-byte alarm frame (SiemensAlarmFrame) for the Siemens
  // connection. Without that connection the frame is dropped; when it goes
  // out, the main form's input-line status text is cleared. Frames on the
  // connection must not interleave with the measuring-cycle frames.
  virtual void SendSiemensAlarm(const QByteArray& /*frame*/) {}
  // The alarm SMS, "[<name> <temperature %.1f>이상온도감지!]\n": one datagram
  // "CID:<number>,MSG:<text>" (code page 949) for each non-empty NUM1..NUM5 in
  // order, 50 ms apart (paced by a timer, not by sleeping). Nothing without the
  // SMS socket. Says whether a datagram left, or why none did.
  virtual SmsSendResult SendSms(const QString& /*text*/) { return SmsSendResult::NotLinked; }
  // A row of TB_TEMPERATURE for `cameraIndex`. Called only while the database
  // is in use and connected. The insert runs off this thread (or queued); a
  // failed insert is tried once more after 2 ms and then dropped.
  virtual void InsertTemperature(int /*cameraIndex*/, const RoiTemperatures& /*values*/) {}
  // Recordings have stopped being written: a segment's files cannot be made
  // or do not take their frames (`folder`, the first segment found so, is
  // named to the operator). Once until RecordingsResumed.
  virtual void RecordingsFailing(const QString& /*folder*/) {}
  // Recordings are being written again after RecordingsFailing.
  virtual void RecordingsResumed() {}
};
