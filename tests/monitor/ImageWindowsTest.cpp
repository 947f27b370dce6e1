/*
 * Checks the windows that CvvImage::Show opens by name. Show is never handed the ImageWindows
 * object, yet its pictures appear there, so each test creates that host before the first Show. The
 * host looks windows up by name, reuses them, and takes them along when it is destroyed.
 */
#include "monitor/ImageWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include "camera/CvvImage.h"

namespace {

// topLevelWidgets also lists hidden widgets, so a closed window left behind beside a new one would
// be counted.
int windowsTitled(const QString& title) {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == title) ++n;
  return n;
}

// Reads the label's pixmap rather than the screen, so the point is in picture coordinates.
QColor shownColour(const QLabel* window, QPoint at) {
  return window->pixmap().toImage().pixelColor(at);
}

}  // namespace

TEST(ImageWindows, ShowByNameOpensOneTopLevelWindowPerNameAndReusesIt) {
  ImageWindows windows;
  CvvImage blue;
  ASSERT_TRUE(blue.Create(40, 30, 24));
  blue.Fill(0x0000FF);  // channel 0, blue
  blue.Show(QStringLiteral("Cam 1"));

  // QPointer turns null if the label is deleted, so the later comparisons with first cannot match
  // a stale address.
  QPointer<QLabel> first = windows.window(QStringLiteral("Cam 1"));
  ASSERT_FALSE(first.isNull());
  EXPECT_TRUE(first->isWindow());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Cam 1"));
  EXPECT_EQ(first->size(), QSize(40, 30));
  EXPECT_EQ(shownColour(first, {20, 15}), QColor(0, 0, 255));

  // The next picture of the name replaces the first in the same window.
  CvvImage grey;
  ASSERT_TRUE(grey.Create(20, 10, 8));
  grey.Fill(0x80);
  grey.Show(QStringLiteral("Cam 1"));
  EXPECT_EQ(windows.window(QStringLiteral("Cam 1")), first.data());
  EXPECT_EQ(windowsTitled(QStringLiteral("Cam 1")), 1);
  EXPECT_EQ(first->size(), QSize(20, 10));
  EXPECT_EQ(shownColour(first, {5, 5}), QColor(0x80, 0x80, 0x80));

  // Another name, another window; the first keeps its picture.
  blue.Show(QStringLiteral("Cam 2"));
  QLabel* second = windows.window(QStringLiteral("Cam 2"));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first.data());
  EXPECT_EQ(shownColour(first, {5, 5}), QColor(0x80, 0x80, 0x80));

  // A window the operator closed comes back on the next call.
  first->close();
  // Closing must only hide the label: the same object is expected back below.
  EXPECT_FALSE(first->isVisible());
  blue.Show(QStringLiteral("Cam 1"));
  EXPECT_EQ(windows.window(QStringLiteral("Cam 1")), first.data());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(windowsTitled(QStringLiteral("Cam 1")), 1);
}

TEST(ImageWindows, BottomUpImageIsShownTheRightWayUp) {
  ImageWindows windows;
  CvvImage holder;
  // The last argument makes the image bottom-up, so matrix row 0 is the lowest row on screen: the
  // white pixel stored at row 0 must show at y = 1.
  ASSERT_TRUE(holder.Create(2, 2, 24, 1));
  holder.Fill(0);
  holder.GetImage().at<cv::Vec3b>(0, 0) = {255, 255, 255};  // stored first: the bottom row
  holder.Show(QStringLiteral("up"));
  QLabel* window = windows.window(QStringLiteral("up"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(shownColour(window, {0, 1}), QColor(255, 255, 255));
  EXPECT_EQ(shownColour(window, {0, 0}), QColor(0, 0, 0));
}

TEST(ImageWindows, WindowsGoWithTheHostAndNothingIsShownWithoutOne) {
  QPointer<QLabel> window;
  CvvImage holder;
  ASSERT_TRUE(holder.Create(8, 8, 24));
  {
    // The inner block ends the host's life while the image lives on, so the last Show runs with a
    // valid picture but no host.
    ImageWindows windows;
    holder.Show(QStringLiteral("gone"));
    window = windows.window(QStringLiteral("gone"));
    ASSERT_FALSE(window.isNull());
    // No picture, no window.
    CvvImage empty;
    empty.Show(QStringLiteral("empty"));
    EXPECT_EQ(windows.window(QStringLiteral("empty")), nullptr);
  }
  EXPECT_TRUE(window.isNull());
  holder.Show(QStringLiteral("gone"));
  EXPECT_EQ(windowsTitled(QStringLiteral("gone")), 0);
}
