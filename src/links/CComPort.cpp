#include "links/CComPort.h"

#include "platform/MessageService.h"

namespace {
constexpr int kWriteTimeoutMs = 10000;
}  // namespace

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
  port_.write(text);
  port_.waitForBytesWritten(kWriteTimeoutMs);
}
