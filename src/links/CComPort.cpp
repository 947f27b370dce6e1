#include "links/CComPort.h"

#include "platform/MessageService.h"

namespace {
constexpr qint64 kMaxPendingBytes = 4096;
}  // namespace

CComPort::CComPort() {
  // A device that goes away fails every queued write again at once, on the
  // window thread, without end. It is closed instead, on the next turn (not
  // inside the port's own notification); the next Link opens it again.
  QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                   [this](QSerialPort::SerialPortError error) {
                     if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
                       return;
                     if (!port_.isOpen()) return;
                     QMetaObject::invokeMethod(
                         &port_, [this] { ClosePort(); }, Qt::QueuedConnection);
                   });
}

QString CComPort::devicePath(int portNumber) {
  const QString configured = qEnvironmentVariable("YRALUMET_COM_DEVICE");
  if (!configured.isEmpty()) return configured;
  return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

bool CComPort::OpenPort(int portNumber) {
  ClosePort();
  port_.setPortName(devicePath(portNumber));
  if (portNumber <= 0 || !port_.open(QIODevice::ReadWrite)) {
    messageBox(QStringLiteral("통신포트 오류"));
    return false;
  }
  port_.clear();
  port_.setBaudRate(QSerialPort::Baud115200);
  port_.setDataBits(QSerialPort::Data8);
  port_.setParity(QSerialPort::NoParity);
  port_.setStopBits(QSerialPort::OneStop);
  return true;
}

void CComPort::ClosePort() {
  if (!port_.isOpen()) return;
  port_.clear();
  port_.close();
}

void CComPort::WriteText(const QByteArray& text) {
  if (!port_.isOpen()) return;
  port_.clearError();
  // The event loop writes the line out; the window never waits on the port.
  // A module that stopped taking data gets no more lines than a few seconds' worth.
  if (port_.bytesToWrite() > kMaxPendingBytes) return;
  port_.write(text);
}
