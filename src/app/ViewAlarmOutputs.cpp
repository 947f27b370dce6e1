/*
 * Carries out the camera units' alarm actions on the main view's sockets, windows and database
 * worker. It owns none of these: each call looks up the view's current pointer and does nothing
 * when the target is absent. Notices about the recordings go through tell, which holds them back
 * until the start-up is complete.
 */
#include "app/ViewAlarmOutputs.h"

#include "app/CYRALumetView.h"
#include "links/CClientSock.h"
#include "links/CUdpSMS.h"
#include "links/DatabaseWorker.h"
#include "monitor/CDlgSubView.h"
#include "monitor/CDlgView.h"
#include "platform/MessageService.h"

namespace {

// A socket still connecting counts as not connected, so nothing is queued on it to go out late.
bool connected(const CClientSock* socket) {
  return socket && socket->state() == QAbstractSocket::ConnectedState;
}

}  // namespace

// The sender gets a function that reads m_pSms when called, not the pointer itself, so a socket
// made or replaced later is found. The view must outlive this object.
ViewAlarmOutputs::ViewAlarmOutputs(CYRALumetView& view)
    : view_(view), sms_([&view]() -> QUdpSocket* { return view.m_pSms; }) {}

// Value 704 switched on gives "<start=0000&0>$cmd=30#switch=704#".
QByteArray ViewAlarmOutputs::CheckerCommand(int value, bool on) {
  return QByteArrayLiteral("<start=0000&0>$cmd=") + (on ? "30" : "00") +
         "#switch=" + QByteArray::number(value) + '#';
}

void ViewAlarmOutputs::SendCheckerSwitch(int value, bool on) {
  if (connected(view_.m_pCheckerClient)) view_.m_pCheckerClient->write(CheckerCommand(value, on));
}

void ViewAlarmOutputs::SendAlarmToLinks() {
  static const QByteArray kAlarm("ALARM", 5);  // no terminator
  for (CClientSock* client : view_.m_pLinkSlot)
    if (client) client->write(kAlarm);
}

void ViewAlarmOutputs::DrawCamera(int cameraIndex) {
  if (view_.m_pDlgView) view_.m_pDlgView->DrawCamera(cameraIndex);
}

void ViewAlarmOutputs::DrawSubCamera(int cameraIndex) {
  if (view_.m_pDlgSubView && view_.m_pDlgSubView->isVisible())
    view_.m_pDlgSubView->DrawCamera(cameraIndex);
}

// A dropped frame leaves the line status text as it was. The frame goes out in one write, so
// SendSiemensFrame's frames on the same socket cannot split it.
void ViewAlarmOutputs::SendSiemensAlarm(const QByteArray& frame) {
  if (!connected(view_.m_pSiemensClient)) return;
  view_.m_pSiemensClient->write(frame);
  view_.SetLineStatus(QString());
}

SmsSendResult ViewAlarmOutputs::SendSms(const QString& text) {
  return sms_.Send(view_.m_Sms, text);
}

void ViewAlarmOutputs::InsertTemperature(int cameraIndex, const RoiTemperatures& values) {
  if (DatabaseWorker* db = view_.database()) db->Insert(cameraIndex, values);
}

QString ViewAlarmOutputs::recordingsFailingText(int language, const QString& folder) {
  return language == 0
             ? QStringLiteral(
                   "Recordings cannot be written. Please check the folder %1 and its "
                   "disk.")
                   .arg(folder)
             : QStringLiteral("녹화 파일을 저장할 수 없습니다. %1 폴더와 디스크를 확인해 주세요.")
                   .arg(folder);
}

QString ViewAlarmOutputs::recordingsResumedText(int language) {
  return language == 0 ? QStringLiteral("Recordings are being written again.")
                       : QStringLiteral("녹화 파일이 다시 저장되고 있습니다.");
}

void ViewAlarmOutputs::RecordingsFailing(const QString& folder) {
  tell({kRecordingsTopic, recordingsFailingText(view_.m_nLang, folder), true, view_.m_nLang});
}

void ViewAlarmOutputs::RecordingsResumed() {
  tell({kRecordingsTopic, recordingsResumedText(view_.m_nLang), false, view_.m_nLang});
}

// The lambda copies the notice, since the reference ends with this call. Several waiting notices
// come up in the order they were told, and none if the view is destroyed first.
void ViewAlarmOutputs::tell(const Notice& notice) {
  if (view_.startupComplete()) return notify(notice);
  // As the start-up's own notices do, the notice waits until every window is
  // shown, so that it comes up over the main window.
  QObject::connect(
      &view_, &CYRALumetView::startupFinished, &view_, [notice] { notify(notice); },
      Qt::SingleShotConnection);
}
