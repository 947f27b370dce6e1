#pragma once

#include <QByteArray>

#include "camera/AlarmOutputs.h"
#include "links/SmsSender.h"
#include "platform/MessageService.h"

class CYRALumetView;

// The main view's answer to the camera units' alarm actions: the checker
// command, the "ALARM" text to the Modbus clients, the Siemens alarm frame and
// the drawing of each tick, the alarm SMS to the gateway, and the notices on
// the recordings. UI thread only; every send is a non-blocking socket write
// whose result is not checked. The database row is handed to the view's
// database thread.
class ViewAlarmOutputs : public AlarmOutputs {
 public:
  explicit ViewAlarmOutputs(CYRALumetView& view);

  // "<start=0000&0>$cmd=30#switch=%d#" on, "...$cmd=00#..." off.
  static QByteArray CheckerCommand(int value, bool on);

  void SendCheckerSwitch(int value, bool on) override;
  void SendAlarmToLinks() override;
  void DrawCamera(int cameraIndex) override;
  // Only while the second window is visible.
  void DrawSubCamera(int cameraIndex) override;
  // On an established connection only; a frame sent clears the view's line
  // status text, as the measuring-cycle frame does.
  void SendSiemensAlarm(const QByteArray& frame) override;
  // One datagram per configured number on the view's SMS socket, 50 ms
  // apart; nothing while the view has no SMS socket (SMS USE off, unlinked).
  SmsSendResult SendSms(const QString& text) override;
  // Queued for the database thread; nothing before the first connect.
  void InsertTemperature(int cameraIndex, const RoiTemperatures& values) override;
  // A notice each, in the view's language, under one topic: the operator
  // sees the last of them, with how often the recordings failed.
  void RecordingsFailing(const QString& folder) override;
  void RecordingsResumed() override;
  static inline const QString kRecordingsTopic = QStringLiteral("recordings");

  // `language`: the view's flag, 0 English, anything else Korean.
  static QString recordingsFailingText(int language, const QString& folder);
  static QString recordingsResumedText(int language);

 private:
  // The notice now, or once the start-up has shown every window.
  void tell(const Notice& notice);

  CYRALumetView& view_;
  SmsSender sms_;
};
