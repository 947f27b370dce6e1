/*
 * Tests the drawing of text labels into camera pictures, from the font through the rendered QImage
 * and its cv::Mat form to the finished picture. Most tests draw on a uniform ground and then count
 * or compare exact pixel values, so a blended shade at a stroke's edge counts as a fault. Expected
 * boxes come from a bitmap rendered with the same text, colour and height, not from fixed sizes.
 * The font test relies on the fonts installed on the machine.
 */
#include "camera/DrawTextToImage.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <opencv2/core.hpp>
#include <thread>

namespace {

// Differs from the text colours used here, so an exact comparison tells ground from text.
const cv::Vec3b kGround(10, 20, 30);
// Channels run blue, green, red, so 255 in the third place is red.
const cv::Scalar kRed(0, 0, 255);

cv::Mat ground(int width = 120, int height = 40) {
  return cv::Mat(height, width, CV_8UC3, cv::Scalar(kGround));
}

// Counts exact matches of all three channels. The picture must be CV_8UC3, because at<cv::Vec3b>
// reads three bytes per pixel whatever the real type is.
int countOf(const cv::Mat& image, const cv::Vec3b& colour) {
  int n = 0;
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) n += image.at<cv::Vec3b>(y, x) == colour;
  return n;
}

TEST(DrawTextToImage, FontIsHangulBoldOfTheCellHeight) {
  const QFont font = TextFont(16);
  EXPECT_EQ(font.families(), QStringList({QStringLiteral("DejaVu Sans"), QStringLiteral("NanumGothic")}));
  // families() only repeats what was asked for, while QFontInfo names the font that was matched,
  // so this fails where DejaVu Sans is not installed.
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
  const QFontMetrics metrics(font);
  EXPECT_TRUE(metrics.inFont(QChar(u'경')));
  EXPECT_TRUE(metrics.inFont(QChar(u'보')));
  EXPECT_TRUE(metrics.inFont(QChar(u'R')));
  // The line must fit the 16 pixel cell, yet not fall below 13, which would mean the font was
  // chosen too small.
  EXPECT_LE(metrics.height(), 16);
  EXPECT_GE(metrics.height(), 13);
  EXPECT_EQ(font.weight(), QFont::ExtraBold);
}

// At the small sizes of the bar and ROI labels a point one pixel wide and two
// high reads as a comma ("150,0").
TEST(DrawTextToImage, DecimalPointIsADotAtLabelSizes) {
  for (int height : {11, 12, 14, 15, 18}) {
    const cv::Mat dot = BitmapToImage(RenderTextBitmap(QStringLiteral("."), kRed, height));
    ASSERT_FALSE(dot.empty()) << height;
    cv::Rect box;
    for (int y = 0; y < dot.rows; ++y)
      for (int x = 0; x < dot.cols; ++x) {
        const cv::Vec4b p = dot.at<cv::Vec4b>(y, x);
        // The union with one-pixel rectangles grows the box around the pixels in full text colour;
        // an empty box simply takes the first one.
        if (p[0] == 0 && p[1] == 0 && p[2] == 255) box |= cv::Rect(x, y, 1, 1);
      }
    ASSERT_FALSE(box.empty()) << height;
    EXPECT_GE(box.width, 2) << height;
    // A dot 2 wide and 3 high passes; one 1 wide and 2 high already fails the width check above.
    EXPECT_LE(box.height, box.width + 1) << height;
  }
}

TEST(DrawTextToImage, WritesOnlyTextColouredPixelsInsideTheTextBox) {
  const QString text = QStringLiteral("ROI 12 45.3");
  const QImage bitmap = RenderTextBitmap(text, kRed, 16);
  ASSERT_FALSE(bitmap.isNull());
  cv::Mat image = ground(160, 40);
  DrawTextToImage(image, image, text, 16, 7, 9, kRed);

  const cv::Rect box(7, 9, bitmap.width(), bitmap.height());
  int red = 0;
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) {
      const cv::Vec3b p = image.at<cv::Vec3b>(y, x);
      if (p == cv::Vec3b(0, 0, 255)) {
        ++red;
        EXPECT_TRUE(box.contains({x, y})) << x << "," << y;
      } else {
        // ASSERT ends the test at the first stray pixel instead of reporting one failure for each.
        ASSERT_EQ(p, kGround) << "pixel neither text nor untouched at " << x << "," << y;
      }
    }
  // Without a lower bound a call that draws nothing would pass the loop.
  EXPECT_GT(red, 50);
}

TEST(DrawTextToImage, HangulTextDraws) {
  cv::Mat image = ground();
  DrawTextToImage(image, image, QStringLiteral("경보"), 20, 2, 2, cv::Scalar(0, 255, 255));
  EXPECT_GT(countOf(image, cv::Vec3b(0, 255, 255)), 40);
}

// With other colours the ground shows between the strokes. Text in this background colour paints
// the full box instead, so the count must be exactly width times height, which also needs the box
// to fit inside the picture.
TEST(DrawTextToImage, BackgroundColouredTextFillsTheWholeBox) {
  const cv::Scalar background(0xEF, 0xFE, 0xFF);
  const QImage bitmap = RenderTextBitmap("Ab", background, 14);
  ASSERT_FALSE(bitmap.isNull());
  cv::Mat image = ground();
  DrawTextToImage(image, image, "Ab", 14, 3, 4, background);
  EXPECT_EQ(countOf(image, cv::Vec3b(0xEF, 0xFE, 0xFF)), bitmap.width() * bitmap.height());
  EXPECT_EQ(image.at<cv::Vec3b>(4, 3), cv::Vec3b(0xEF, 0xFE, 0xFF));
  EXPECT_EQ(image.at<cv::Vec3b>(4 + bitmap.height() - 1, 3 + bitmap.width() - 1),
            cv::Vec3b(0xEF, 0xFE, 0xFF));
}

// A negative position is raised to 0, not used to cut strokes off at the left or top: -5, -3 gives
// the same picture as 0, 0.
TEST(DrawTextToImage, NegativePositionDrawsAtZero) {
  cv::Mat atZero = ground(), atMinus = ground();
  DrawTextToImage(atZero, atZero, "T7", 16, 0, 0, kRed);
  DrawTextToImage(atMinus, atMinus, "T7", 16, -5, -3, kRed);
  // Two pictures without text would compare equal as well, so the text is proved to be there
  // first.
  EXPECT_GT(countOf(atZero, cv::Vec3b(0, 0, 255)), 10);
  EXPECT_EQ(cv::norm(atZero, atMinus, cv::NORM_INF), 0.0);
}

TEST(DrawTextToImage, TextIsCutAtTheRightAndBottomEdges) {
  const QString text = QStringLiteral("WWWW 경보");
  cv::Mat wide = ground(200, 60);
  DrawTextToImage(wide, wide, text, 18, 30, 20, kRed);
  // The same text on a smaller image must show exactly the part that fits.
  cv::Mat small = ground(45, 28);
  // From 30, 20 only 15 columns and 8 rows remain in a 45 x 28 picture, less than the 18 pixel
  // text needs either way.
  DrawTextToImage(small, small, text, 18, 30, 20, kRed);
  EXPECT_EQ(cv::norm(small, wide(cv::Rect(0, 0, 45, 28)), cv::NORM_INF), 0.0);
  EXPECT_GT(countOf(small, cv::Vec3b(0, 0, 255)), 0);

  cv::Mat beyond = ground(45, 28);
  // Column 45 and row 28 are the first ones outside the picture, the edge case where nothing is
  // left to draw.
  DrawTextToImage(beyond, beyond, text, 18, 45, 0, kRed);
  DrawTextToImage(beyond, beyond, text, 18, 0, 28, kRed);
  EXPECT_EQ(countOf(beyond, cv::Vec3b(0, 0, 255)), 0);
}

TEST(DrawTextToImage, SeparateDestinationGetsSourceAndText) {
  const cv::Mat source = ground();
  // Starts empty, so the call itself has to give it the source's size and pixels.
  cv::Mat destination;
  DrawTextToImage(source, destination, "Hi", 16, 1, 1, kRed);
  ASSERT_EQ(destination.size(), source.size());
  EXPECT_GT(countOf(destination, cv::Vec3b(0, 0, 255)), 5);
  EXPECT_EQ(countOf(source, cv::Vec3b(0, 0, 255)), 0);

  cv::Mat unchanged = ground();
  DrawTextToImage(unchanged, unchanged, "", 16, 1, 1, kRed);
  EXPECT_EQ(countOf(unchanged, kGround), unchanged.rows * unchanged.cols);
}

TEST(DrawTextToImage, BitmapBecomesTopDownImageOfItsChannels) {
  // Three different channel values make a swapped order show: blue 1, green 2, red 3.
  const QImage bitmap = RenderTextBitmap("|_", cv::Scalar(1, 2, 3), 16);
  ASSERT_FALSE(bitmap.isNull());
  const cv::Mat image = BitmapToImage(bitmap);
  ASSERT_EQ(image.type(), CV_8UC4);
  ASSERT_EQ(image.size(), cv::Size(bitmap.width(), bitmap.height()));
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) {
      const QRgb p = bitmap.pixel(x, y);
      const cv::Vec4b q = image.at<cv::Vec4b>(y, x);
      ASSERT_EQ((cv::Vec3b(q[0], q[1], q[2])), cv::Vec3b(qBlue(p), qGreen(p), qRed(p)));
    }
  EXPECT_EQ(RenderTextBitmap("", cv::Scalar(1, 2, 3), 16).isNull(), true);

  // Nine one-bit pixels need a second byte per row, so pixel 8 of the last row is found only if
  // both the bit unpacking and the row padding are handled.
  QImage mono(9, 3, QImage::Format_Mono);
  mono.fill(0);
  mono.setPixel(8, 2, 1);
  const cv::Mat grey = BitmapToImage(mono);
  ASSERT_EQ(grey.type(), CV_8UC1);
  EXPECT_NE(grey.at<uchar>(2, 8), grey.at<uchar>(0, 0));
}

TEST(DrawTextToImage, WorkerThreadRendersTheSameLabel) {
  cv::Mat onUi = ground(), onWorker = ground();
  DrawTextToImage(onUi, onUi, QStringLiteral("경보 3"), 16, 2, 2, kRed);
  std::thread worker(
      [&] { DrawTextToImage(onWorker, onWorker, QStringLiteral("경보 3"), 16, 2, 2, kRed); });
  // The worker writes onWorker through a reference, so it must have ended before the pictures are
  // compared.
  worker.join();
  EXPECT_GT(countOf(onUi, cv::Vec3b(0, 0, 255)), 10);
  EXPECT_EQ(cv::norm(onUi, onWorker, cv::NORM_INF), 0.0);
}

}  // namespace
