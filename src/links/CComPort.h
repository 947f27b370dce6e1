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
  // False also after the port reported an error other than a time-out (the
  // device went away, a write failed): the port is closed then, on the next
  // turn of the event loop, what was queued dropped, until the next OpenPort.
  // A device that only stops taking data leaves the port open.
  bool isOpen() const { return port_.isOpen(); }
  // Queues the bytes for the event loop to write out and returns at once;
  // the result is not looked at. Nothing when closed, and nothing while more
  // than 4096 bytes still wait to go out (a device that stopped taking data).
  void WriteText(const QByteArray& text);

  static QString devicePath(int portNumber);

 private:
  QSerialPort port_;
};
