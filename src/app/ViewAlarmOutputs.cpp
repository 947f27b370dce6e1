#include "app/ViewAlarmOutputs.h"

#include "app/CYRALumetView.h"
#include "links/CClientSock.h"
#include "links/CUdpSMS.h"
#include "links/DatabaseWorker.h"
#include "monitor/CDlgSubView.h"
#include "monitor/CDlgView.h"

namespace {

bool connected(const CClientSock* socket) {
  return socket && socket->state() == QAbstractSocket::ConnectedState;
}

}  // namespace

ViewAlarmOutputs::ViewAlarmOutputs(CYRALumetView& view)
    : view_(view), sms_([&view]() -> QUdpSocket* { return view.m_pSms; }) {}

QByteArray ViewAlarmOutputs::CheckerCommand(int value, bool on) {
  return QByteArrayLiteral("<start=0000&0>$cmd=") + (on ? "30" : "00") + "#switch=" +
         QByteArray::number(value) + '#';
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
