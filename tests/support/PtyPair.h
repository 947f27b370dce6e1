#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringList>

#include "TestSupport.h"

// Two connected pseudo terminals made by socat, standing in for a serial
// cable: the program opens `programEnd`, the test reads `deviceEnd`. socat is
// stopped when the pair goes.
class PtyPair {
 public:
  PtyPair() {
    socat_.setProgram(QStringLiteral("socat"));
    socat_.setArguments({QStringLiteral("-d"), QStringLiteral("-d"),
                         QStringLiteral("pty,raw,echo=0"), QStringLiteral("pty,raw,echo=0")});
    socat_.start();
    if (!socat_.waitForStarted(5000)) return;
    QByteArray log;
    static const QRegularExpression kPty(QStringLiteral("PTY is (\\S+)"));
    testsupport::waitUntil(
        [&] {
          log += socat_.readAllStandardError();
          QStringList paths;
          for (auto it = kPty.globalMatch(QString::fromLatin1(log)); it.hasNext();)
            paths << it.next().captured(1);
          if (paths.size() < 2) return false;
          programEnd = paths[0];
          deviceEnd = paths[1];
          return true;
        },
        5000);
  }
  ~PtyPair() {
    if (socat_.state() == QProcess::NotRunning) return;
    socat_.kill();
    socat_.waitForFinished(5000);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ready() const { return !programEnd.isEmpty() && !deviceEnd.isEmpty(); }

  QString programEnd;
  QString deviceEnd;

 private:
  QProcess socat_;
};

// Reads the device end until `bytes` bytes came or the wait ends.
inline QByteArray readPty(QSerialPort& port, int bytes) {
  QByteArray got;
  testsupport::waitUntil([&] {
    port.waitForReadyRead(10);
    got += port.readAll();
    return got.size() >= bytes;
  });
  return got;
}
