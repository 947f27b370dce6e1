/*
 * Keeps one label window per name and shows pictures in it, acting as the named-window host until
 * its end, when it restores the earlier host.
 */
#include "monitor/ImageWindows.h"

#include <QLabel>
#include <QPixmap>

ImageWindows::ImageWindows() : previous_(namedImageWindows()) { setNamedImageWindows(this); }

ImageWindows::~ImageWindows() {
  // A host installed later stays in place.
  if (namedImageWindows() == this) setNamedImageWindows(previous_);
  for (const QPointer<QLabel>& window : std::as_const(windows_)) delete window.data();
}

void ImageWindows::showImage(const QString& windowName, const QImage& picture) {
  // A new name gets a null entry, and a label deleted elsewhere also reads as null, so both are
  // made below.
  QPointer<QLabel>& window = windows_[windowName];
  if (!window) {
    window = new QLabel;
    window->setWindowTitle(windowName);
    window->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  window->setPixmap(QPixmap::fromImage(picture));
  // The window follows the picture's size, as a named image window does.
  window->setFixedSize(picture.size());
  window->show();
}

QLabel* ImageWindows::window(const QString& windowName) const {
  return windows_.value(windowName).data();
}
