#pragma once

#include <QByteArray>

#include "camera/AlarmOutputs.h"

class CYRALumetView;

// The main view's answer to the camera units' alarm actions: the checker
// command, the "ALARM" text to the Modbus clients, the Siemens alarm frame and
// the drawing of each tick. UI thread only; every send is a non-blocking
// socket write whose result is not checked. The SMS and the database row are
// left to their links (the defaults do nothing until those exist).
class ViewAlarmOutputs : public AlarmOutputs {
 public:
  explicit ViewAlarmOutputs(CYRALumetView& view) : view_(view) {}

  // "<start=0000&0>$cmd=30#switch=%d#" on, "...$cmd=00#..." off.
  static QByteArray CheckerCommand(int value, bool on);

  void SendCheckerSwitch(int value, bool on) override;
  void SendAlarmToLinks() override;
  void DrawCamera(int cameraIndex) override;
  void SendSiemensAlarm(const QByteArray& frame) override;

 private:
  CYRALumetView& view_;
};
