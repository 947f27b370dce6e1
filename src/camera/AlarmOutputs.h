#pragma once

// What the camera units ask of the plant links and windows when an alarm
// starts or ends. The application implements it. Every call is made on the
// user-interface thread: a worker hands its request over with postToUi and
// never calls these directly.
class AlarmOutputs {
 public:
  virtual ~AlarmOutputs() = default;
  // The checker device: `value` is camera index + 700, `on` switches it on.
  virtual void SendCheckerSwitch(int value, bool on) = 0;
  // "ALARM" to every connected Modbus client, when an event recording starts.
  virtual void SendAlarmToLinks() = 0;
};
