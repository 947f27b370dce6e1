#pragma once

#include <QImage>
#include <QString>

// Where CvvImage::Show(window name) puts its picture: a top-level window of
// that name, one per name, which the next call with the name reuses. The
// camera engine has no windows of its own, so the window layer installs the
// host; without one the picture is dropped (headless runs, the load bench).
// User-interface thread only.
class NamedImageWindows {
 public:
  virtual ~NamedImageWindows() = default;
  // `picture` is the caller's own copy, top row first.
  virtual void showImage(const QString& windowName, const QImage& picture) = 0;
};

// The installed host, or null. Not owned.
void setNamedImageWindows(NamedImageWindows* host);
NamedImageWindows* namedImageWindows();
