/*
 * Checks that qImageView and matView wrap the pixels of an existing image instead of copying them,
 * by comparing data pointers and by writing through one side and reading from the other.
 */
#include "camera/MatImage.h"

#include <gtest/gtest.h>

TEST(MatImage, QImageViewSharesPixelsInEveryChannelLayout) {
  cv::Mat grey(2, 3, CV_8UC1, cv::Scalar(90));
  cv::Mat bgr(2, 3, CV_8UC3, cv::Scalar(1, 2, 3));
  cv::Mat bgrx(2, 3, CV_8UC4, cv::Scalar(4, 5, 6, 0));
  const QImage g = qImageView(grey), c = qImageView(bgr), x = qImageView(bgrx);
  EXPECT_EQ(g.constBits(), grey.data);
  EXPECT_EQ(c.constBits(), bgr.data);
  EXPECT_EQ(x.constBits(), bgrx.data);
  EXPECT_EQ(g.pixel(2, 1), qRgb(90, 90, 90));
  // OpenCV stores blue first, so Scalar(1, 2, 3) is blue 1, green 2, red 3 and reads as qRgb(3, 2,
  // 1).
  EXPECT_EQ(c.pixel(2, 1), qRgb(3, 2, 1));
  EXPECT_EQ(x.pixel(2, 1), qRgb(6, 5, 4));

  // A view of a part keeps the parent's row stride.
  const QImage part = qImageView(bgr(cv::Rect(1, 1, 2, 1)));
  EXPECT_EQ(part.bytesPerLine(), static_cast<qsizetype>(bgr.step));
  EXPECT_EQ(part.pixel(0, 0), qRgb(3, 2, 1));

  // Sixteen-bit, two-channel and empty matrices give a null image, which callers have to check
  // for.
  EXPECT_TRUE(qImageView(cv::Mat(2, 2, CV_16UC1)).isNull());
  EXPECT_TRUE(qImageView(cv::Mat(2, 2, CV_8UC2)).isNull());
  EXPECT_TRUE(qImageView(cv::Mat()).isNull());
}

TEST(MatImage, MatViewWritesThroughToTheQImage) {
  QImage image(4, 2, QImage::Format_BGR888);
  image.fill(Qt::black);
  cv::Mat view = matView(image);
  ASSERT_EQ(view.type(), CV_8UC3);
  view.at<cv::Vec3b>(1, 3) = cv::Vec3b(10, 20, 30);
  EXPECT_EQ(image.pixel(3, 1), qRgb(30, 20, 10));

  QImage rgb32(2, 2, QImage::Format_RGB32);
  EXPECT_EQ(matView(rgb32).type(), CV_8UC4);
  QImage indexed(2, 2, QImage::Format_Indexed8);
  EXPECT_TRUE(matView(indexed).empty());
}
