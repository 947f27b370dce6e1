#include "LoadSettings.h"

#include <QFile>
#include <QHostAddress>
#include <QTextStream>
#include <QUdpSocket>
#include <iterator>

namespace {

struct Size {
  int width;
  int height;
};

Size frameSize(int type) {
  if (type == 80) return {80, 60};
  if (type == 160) return {160, 120};
  return {384, 288};
}

bool writeText(const QString& path, const QString& text, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace

bool writeLoadSettings(const QString& home, const LoadSettings& s, QString* error) {
  QString main;
  QTextStream ini(&main);
  // Inspection runs the alarm decision on every pass, as on a watched plant.
  ini << "[SET]\nDELAY=0\n\n[ETC]\nLIGHT=1\n\n";
  for (int i = 0; i < s.cameras; ++i) {
    ini << "[CAM" << i << "]\nIP=" << s.address << "\nPORT=" << s.basePort + i
        << "\nTYPE=" << s.type << "\nPOS=LOAD" << i + 1 << "\n\n";
  }
  ini.flush();

  // A few rectangles spread over the frame: a large one, two quarters and a
  // thin strip; the stand-in's hot spot crosses them, so alarms come and go.
  const Size size = frameSize(s.type);
  const int w = size.width, h = size.height;
  const int rects[][4] = {
      {w / 8, h / 8, w - w / 8, h - h / 8},
      {0, 0, w / 2, h / 2},
      {w / 2, h / 2, w, h},
      {0, h / 2 - 2, w, h / 2 + 2},
  };
  const int rectCount = static_cast<int>(std::size(rects));
  QString roi;
  QTextStream out(&roi);
  for (int i = 0; i < s.cameras; ++i) {
    out << "[CAM" << i << "]\n";
    const bool alarming = s.alarmingCameras < 0 || i < s.alarmingCameras;
    const char* warning = alarming ? "80.0" : "900.0";
    const char* danger = alarming ? "120.0" : "950.0";
    for (int k = 0; k < s.roisPerCamera && k < 20; ++k) {
      const int* r = rects[k % rectCount];
      out << "ENABLE_" << k << "=1\nMODE_" << k << "=0\nLV1_" << k << '=' << warning << "\nLV2_" << k
          << '=' << danger << "\nSX_" << k << '=' << r[0] << "\nSY_" << k << '=' << r[1] << "\nEX_" << k << '='
          << r[2] << "\nEY_" << k << '=' << r[3] << '\n';
    }
    out << '\n';
  }
  out.flush();

  return writeText(home + QStringLiteral("/YRALumet.ini"), main, error) &&
         writeText(home + QStringLiteral("/YRALumetRoi.ini"), roi, error);
}

namespace {

bool canBind(const QString& address, int port) {
  QUdpSocket probe;
  return probe.bind(QHostAddress(address), static_cast<quint16>(port),
                    QAbstractSocket::DontShareAddress);
}

}  // namespace

QString firstBusyPort(const LoadSettings& s, const QString& linkAddress) {
  for (int i = 0; i < s.cameras; ++i) {
    for (int band : {0, 10000, 20000}) {
      if (!canBind(linkAddress, s.basePort + i + band))
        return QStringLiteral("%1:%2").arg(linkAddress).arg(s.basePort + i + band);
    }
    if (!canBind(s.address, s.basePort + i + 10000))
      return QStringLiteral("%1:%2").arg(s.address).arg(s.basePort + i + 10000);
  }
  return {};
}
