#include "app/DemoCapture.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/TextNumber.h"

void armDemoCapture(QWidget* window) {
  const QString seconds = qEnvironmentVariable("YRALUMET_DEMO_SECONDS");
  if (seconds.isEmpty()) return;
  const int ms = qMax(1, textnum::toInt(seconds)) * 1000;
  const QString shot = qEnvironmentVariable("YRALUMET_DEMO_SCREENSHOT");
  QPointer<QWidget> target(window);
  QTimer::singleShot(ms, qApp, [target, shot] {
    if (target && !shot.isEmpty()) target->grab().save(shot);
    QApplication::quit();
  });
}
