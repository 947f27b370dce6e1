#include "monitor/PictureFrame.h"

#include <gtest/gtest.h>

#include <QImage>
#include <opencv2/core.hpp>

namespace {

// A BGR image whose every pixel is its own colour.
cv::Mat distinctPixels(int width, int height, int salt) {
  cv::Mat image(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(10 * x + salt), uchar(40 * y), uchar(200 - salt));
  return image;
}

QColor bgrColour(const cv::Vec3b& p) { return QColor(p[2], p[1], p[0]); }

// What the frame shows, read back as the window would show it.
QImage shown(PictureFrame& frame) { return frame.grab().toImage(); }

}  // namespace

// The frame keeps its picture ready between paints; a new image, or a new
// size, must never leave the last one on the screen.
TEST(PictureFrame, ShowsEachNewImageAndSizeWithPixelsRepeatedWhenGrowing) {
  PictureFrame frame;
  frame.resize(8, 6);
  frame.show();  // a hidden frame would be sent its size again at every grab
  const cv::Mat first = distinctPixels(4, 3, 0);
  frame.setImage(first);
  QImage got = shown(frame);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(got.pixelColor(x, y), bgrColour(first.at<cv::Vec3b>(y / 2, x / 2))) << x << "," << y;

  const cv::Mat second = distinctPixels(4, 3, 5);
  frame.setImage(second);
  got = shown(frame);
  EXPECT_EQ(got.pixelColor(7, 5), bgrColour(second.at<cv::Vec3b>(2, 3)));

  frame.resize(4, 3);  // one to one
  got = shown(frame);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      ASSERT_EQ(got.pixelColor(x, y), bgrColour(second.at<cv::Vec3b>(y, x))) << x << "," << y;
}

TEST(PictureFrame, GreyImagesShowGrey) {
  PictureFrame frame;
  frame.resize(2, 1);
  cv::Mat grey(1, 2, CV_8UC1);
  grey.at<uchar>(0, 0) = 30;
  grey.at<uchar>(0, 1) = 220;
  frame.setImage(grey);
  const QImage got = shown(frame);
  EXPECT_EQ(got.pixelColor(0, 0), QColor(30, 30, 30));
  EXPECT_EQ(got.pixelColor(1, 0), QColor(220, 220, 220));
}
