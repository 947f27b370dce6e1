#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include "camera/NamedImageWindows.h"

class QLabel;

// The top-level picture windows CvvImage::Show(window name) opens: one per
// name, made on the first call and reused by the next, also after the
// operator closed it (it is shown again). Installs itself as the host for its
// lifetime and deletes its windows when it goes, so it must end before the
// application object. User-interface thread only.
class ImageWindows : public NamedImageWindows {
 public:
  ImageWindows();
  ~ImageWindows() override;
  ImageWindows(const ImageWindows&) = delete;
  ImageWindows& operator=(const ImageWindows&) = delete;

  void showImage(const QString& windowName, const QImage& picture) override;

  // The window of a name, or null before its first picture.
  QLabel* window(const QString& windowName) const;

 private:
  NamedImageWindows* previous_;
  QHash<QString, QPointer<QLabel>> windows_;
};
