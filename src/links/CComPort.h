#pragma once

#include <QSerialPort>
#include <QString>

// The serial port of the analog-output module. Port number n is the n-th
// serial device (/dev/ttyS<n-1>); YRALUMET_COM_DEVICE names another device
// for tests (a socat pty). UI thread only.
class CComPort {
 public:
  CComPort();
  // Opens the port at 115200 8N1; on failure shows "통신포트 오류" and
  // returns false.
  bool OpenPort(int portNumber);
  // Drops what is queued either way and closes; nothing when closed.
  void ClosePort();
  // False also after the device failed (it went away, or stopped taking
  // data): the port is closed then, what was queued dropped, until the next
  // OpenPort.
  bool isOpen() const { return port_.isOpen(); }
  // Writes the bytes and waits until they are out (at most 10 s); the result
  // is not looked at. Nothing when closed.
  void WriteText(const QByteArray& text);

  static QString devicePath(int portNumber);

 private:
  QSerialPort port_;
};
