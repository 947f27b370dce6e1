/*
 * Checks an image holder that wraps an OpenCV matrix: how it is created, copied, filled, saved and
 * loaded, and how it draws through a QPainter. The drawing tests share one scheme: a numbered
 * image with no two pixels alike is painted onto a canvas of one flat colour, and the canvas is
 * then read back pixel by pixel. A wrong offset, a swapped channel or a stray pixel outside the
 * target therefore shows up as a mismatch. Each test builds its own holder and canvas, so no state
 * passes from one to another.
 */
#include "camera/CvvImage.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

// Fully opaque, because pixel() on a Format_RGB32 image reports alpha 0xFF. Its red is 0x12 (18),
// while numbered() starts red at 100, so background and image cannot be confused.
constexpr QRgb kCanvas = 0xFF123456;

// A 3-channel image whose every pixel is different: (B, G, R) = (x, y, 100 + x + 10 y).
cv::Mat numbered(int width, int height) {
  // cv::Mat takes rows before columns. The largest size used here, 10 x 8, peaks at 100 + 9 + 70 =
  // 179 in red, so no channel wraps past 255.
  cv::Mat m(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) m.at<cv::Vec3b>(y, x) = cv::Vec3b(x, y, 100 + x + 10 * y);
  return m;
}

// OpenCV keeps blue first, while qRgb takes red first and sets alpha to 0xFF, as QImage::pixel()
// returns it.
QRgb rgbOf(const cv::Vec3b& bgr) { return qRgb(bgr[2], bgr[1], bgr[0]); }

QImage canvas(int width = 40, int height = 30) {
  QImage c(width, height, QImage::Format_RGB32);
  c.fill(kCanvas);
  return c;
}

// Pixels of the canvas, row by row, for comparing two drawings.
std::vector<QRgb> pixels(const QImage& image) {
  std::vector<QRgb> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y));
  return out;
}

TEST(CvvImage, CreateKeepsMatchingImageAndRejectsBadArguments) {
  CvvImage holder;
  ASSERT_TRUE(holder.Create(640, 480, 24, 0));
  const uchar* first = holder.GetImage().data;
  // Same size and depth, so the buffer must be reused: the data pointer stays and only the origin
  // changes.
  EXPECT_TRUE(holder.Create(640, 480, 24, 1));
  EXPECT_EQ(holder.GetImage().data, first);
  EXPECT_EQ(holder.Origin(), 1);

  // One bad argument at a time: depth, negative width, height, origin. Each refusal must leave the
  // held image untouched, which the pointer and depth checks after them confirm.
  EXPECT_FALSE(holder.Create(640, 480, 16, 0));
  EXPECT_FALSE(holder.Create(-1, 480, 24, 0));
  EXPECT_FALSE(holder.Create(640, 10000, 24, 0));
  EXPECT_FALSE(holder.Create(640, 480, 24, 2));
  EXPECT_EQ(holder.GetImage().data, first);
  EXPECT_EQ(holder.Bpp(), 24);

  // 9999 is accepted where 10000 was refused above, which pins the size limit from both sides.
  EXPECT_TRUE(holder.Create(9999, 2, 8, 0));
  EXPECT_EQ(holder.GetImage().type(), CV_8UC1);
  EXPECT_TRUE(holder.Create(3, 2, 32, 0));
  EXPECT_EQ(holder.GetImage().type(), CV_8UC4);
  EXPECT_FALSE(holder.Create(0, 0, 8, 0));
}

TEST(CvvImage, CopyOfChoosesChannelsByColourMode) {
  cv::Mat grey(2, 3, CV_8UC1, cv::Scalar(77));
  CvvImage holder;
  holder.CopyOf(grey, -1);
  EXPECT_EQ(holder.GetImage().type(), CV_8UC1);
  holder.CopyOf(grey, 1);
  ASSERT_EQ(holder.GetImage().type(), CV_8UC3);
  EXPECT_EQ(holder.GetImage().at<cv::Vec3b>(1, 2), cv::Vec3b(77, 77, 77));

  cv::Mat colour(2, 3, CV_8UC3, cv::Scalar(0, 0, 255));
  holder.CopyOf(colour, 0);
  ASSERT_EQ(holder.GetImage().type(), CV_8UC1);
  // Red weighs 0.299 in the conversion: 0.299 x 255 = 76.2, stored as 76.
  EXPECT_EQ(holder.GetImage().at<uchar>(0, 0), 76);  // the red weight of the grey conversion

  cv::Mat four(2, 3, CV_8UC4, cv::Scalar(1, 2, 3, 4));
  holder.CopyOf(four, -1);
  ASSERT_EQ(holder.GetImage().type(), CV_8UC4);
  EXPECT_EQ(holder.GetImage().at<cv::Vec4b>(1, 1), cv::Vec4b(1, 2, 3, 4));

  // The copy is the holder's own: changing the source leaves it alone.
  four.setTo(cv::Scalar(9, 9, 9, 9));
  EXPECT_EQ(holder.GetImage().at<cv::Vec4b>(1, 1), cv::Vec4b(1, 2, 3, 4));

  // An empty source leaves the held image as it was.
  holder.CopyOf(cv::Mat(), 1);
  EXPECT_EQ(holder.GetImage().type(), CV_8UC4);
}

TEST(CvvImage, CopyOfHolderKeepsOriginAndCopyOfItselfIsHarmless) {
  CvvImage a;
  ASSERT_TRUE(a.Create(4, 3, 8, 1));
  a.Fill(200);
  CvvImage b;
  // A holder as source hands over its origin along with its pixels, here while grey is widened to
  // three channels.
  b.CopyOf(a, 1);
  EXPECT_EQ(b.Origin(), 1);
  ASSERT_EQ(b.GetImage().type(), CV_8UC3);
  EXPECT_EQ(b.GetImage().at<cv::Vec3b>(2, 3), cv::Vec3b(200, 200, 200));

  a.CopyOf(a, 1);  // grey to colour replaces the image it reads from
  ASSERT_EQ(a.GetImage().type(), CV_8UC3);
  EXPECT_EQ(a.GetImage().at<cv::Vec3b>(0, 0), cv::Vec3b(200, 200, 200));
}

TEST(CvvImage, FillTakesChannelsFromColourBits) {
  CvvImage holder;
  ASSERT_TRUE(holder.Create(2, 2, 32, 0));
  // The lowest byte goes to channel 0, so 0x44332211 becomes (0x11, 0x22, 0x33, 0x44). With three
  // channels the top byte has no place to go.
  holder.Fill(0x44332211u);
  EXPECT_EQ(holder.GetImage().at<cv::Vec4b>(1, 1), cv::Vec4b(0x11, 0x22, 0x33, 0x44));
  ASSERT_TRUE(holder.Create(2, 2, 24, 0));
  holder.Fill(0x00FF8001u);
  EXPECT_EQ(holder.GetImage().at<cv::Vec3b>(0, 1), cv::Vec3b(0x01, 0x80, 0xFF));
}

TEST(CvvImage, SaveLoadAndLoadRectClipToTheImage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("a.png");
  CvvImage empty;
  EXPECT_FALSE(empty.Save(file));

  CvvImage saved;
  saved.CopyOf(numbered(10, 8), 1);
  ASSERT_TRUE(saved.Save(file));
  // A format with no encoder has to come back as false; an escaping exception would fail the test
  // too.
  EXPECT_FALSE(saved.Save(dir.filePath("a.unknownformat")));

  CvvImage loaded;
  ASSERT_TRUE(loaded.Load(file, 1));
  // NORM_INF is the largest difference in any channel, so 0 means identical pixels. That can be
  // demanded only because PNG is lossless.
  EXPECT_EQ(cv::norm(loaded.GetImage(), numbered(10, 8), cv::NORM_INF), 0.0);
  EXPECT_FALSE(loaded.Load(dir.filePath("missing.png"), 1));
  EXPECT_EQ(loaded.Width(), 10);  // a failed load keeps the image

  struct Case {
    cv::Rect rect;
    bool ok;
    cv::Rect expected;
  };
  // The file is 10 x 8. {-2, -1, 5, 4} spans columns -2 to 2 and rows -1 to 2, of which 3 x 3
  // remain. A zero width selects everything, but a negative one fails.
  const Case cases[] = {
      {{2, 3, 4, 2}, true, {2, 3, 4, 2}},
      {{-2, -1, 5, 4}, true, {0, 0, 3, 3}},  // cut at the left and top
      {{8, 6, 10, 10}, true, {8, 6, 2, 2}},  // cut at the right and bottom
      {{3, 3, 0, 5}, true, {0, 0, 10, 8}},   // zero width: the whole image
      {{20, 1, 3, 3}, false, {}},            // wholly outside
      {{1, 1, -1, 3}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect);
    CvvImage part;
    EXPECT_EQ(part.LoadRect(file, 1, c.rect), c.ok);
    if (c.ok) {
      EXPECT_EQ(cv::norm(part.GetImage(), numbered(10, 8)(c.expected), cv::NORM_INF), 0.0);
    }
  }
  CvvImage byEdges;
  // Right and bottom edges are exclusive: 6 - 2 = 4 wide, 5 - 3 = 2 high.
  ASSERT_TRUE(byEdges.LoadRect(file, 0, RectLTRB{2, 3, 6, 5}));
  EXPECT_EQ(byEdges.GetImage().size(), cv::Size(4, 2));
  EXPECT_EQ(byEdges.GetImage().type(), CV_8UC1);
}

TEST(CvvImage, ShowClampsStartAndCutsSize) {
  CvvImage holder;
  holder.CopyOf(numbered(6, 5), 1);
  const cv::Mat& img = holder.GetImage();

  struct Case {
    int width, height, fromX, fromY;
    cv::Rect drawn;  // the part of the image that must appear at (1, 2)
  };
  // The image is 6 x 5. Starting at (4, 3) leaves 2 x 2 however much is asked for; starting at
  // (50, 60) is pulled back to (5, 4), which leaves one pixel.
  const Case cases[] = {
      {3, 2, 2, 1, {2, 1, 3, 2}},
      {100, 100, 4, 3, {4, 3, 2, 2}},  // cut to what remains
      {2, 2, -7, -1, {0, 0, 2, 2}},    // start clamped to 0
      {5, 5, 50, 60, {5, 4, 1, 1}},    // start clamped to the last pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drawn);
    QImage out = canvas();
    QPainter painter(&out);
    holder.Show(painter, 1, 2, c.width, c.height, c.fromX, c.fromY);
    painter.end();
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x) {
        // Maps a canvas pixel back to its image pixel: take off the drawing position (1, 2), add
        // the start. Outside the drawn part the result may lie off the image, so it is used only
        // when inside is true.
        const int ix = x - 1 + c.drawn.x, iy = y - 2 + c.drawn.y;
        const bool inside = x >= 1 && y >= 2 && x < 1 + c.drawn.width && y < 2 + c.drawn.height;
        const QRgb want = inside ? rgbOf(img.at<cv::Vec3b>(iy, ix)) : kCanvas;
        ASSERT_EQ(out.pixel(x, y), want) << x << "," << y;
      }
  }
  // A negative size draws nothing.
  QImage out = canvas();
  QPainter painter(&out);
  holder.Show(painter, 0, 0, -3, 4, 0, 0);
  painter.end();
  EXPECT_EQ(pixels(out), pixels(canvas()));
}

TEST(CvvImage, ShowDrawsBottomUpImagesTheRightWayUp) {
  CvvImage holder;
  ASSERT_TRUE(holder.Create(2, 2, 8, 1));
  holder.GetImage().at<uchar>(0, 0) = 10;  // stored first: the bottom row
  holder.GetImage().at<uchar>(1, 0) = 20;
  QImage out = canvas(2, 2);
  QPainter painter(&out);
  holder.Show(painter, 0, 0, 2, 2);
  painter.end();
  // Only column 0 was given values, so column 1 is not checked.
  EXPECT_EQ(out.pixel(0, 0), qRgb(20, 20, 20));
  EXPECT_EQ(out.pixel(0, 1), qRgb(10, 10, 10));
}

TEST(CvvImage, DrawToHdcOneToOneGrowShrinkAndNormalise) {
  CvvImage holder;
  holder.CopyOf(numbered(4, 4), 1);
  const cv::Mat& img = holder.GetImage();

  auto draw = [&](const RectLTRB* rect) {
    QImage out = canvas();
    QPainter painter(&out);
    holder.DrawToHDC(painter, rect);
    // Painting must end before the return, since the local painter would otherwise still be active
    // on the image when it is handed back.
    painter.end();
    return out;
  };

  // 4 x 4, the size of the image, so nothing is scaled. The right and bottom edges are exclusive,
  // which is why (9, 9) must still be canvas.
  const RectLTRB same{5, 6, 9, 10};
  const QImage oneToOne = draw(&same);
  EXPECT_EQ(oneToOne.pixel(5, 6), rgbOf(img.at<cv::Vec3b>(0, 0)));
  EXPECT_EQ(oneToOne.pixel(8, 9), rgbOf(img.at<cv::Vec3b>(3, 3)));
  EXPECT_EQ(oneToOne.pixel(9, 9), kCanvas);

  // Growing repeats every pixel into a whole block.
  const RectLTRB grow{0, 0, 12, 8};
  // Factors are 12 / 4 = 3 across and 8 / 4 = 2 down, so canvas pixel (7, 5) shows image pixel (2,
  // 2).
  const QImage grown = draw(&grow);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      ASSERT_EQ(grown.pixel(x, y), rgbOf(img.at<cv::Vec3b>(y / 2, x / 3))) << x << "," << y;
  EXPECT_EQ(grown.pixel(12, 0), kCanvas);

  // Shrinking averages: each drawn pixel is the mean of a 2x2 block.
  const RectLTRB shrink{0, 0, 2, 2};
  const QImage shrunk = draw(&shrink);
  cv::Vec3b mean;
  // Adding 2 before dividing by 4 rounds to nearest. Red is 122 + 123 + 132 + 133 = 510, so 512 /
  // 4 = 128; plain division would give 127.
  for (int c = 0; c < 3; ++c)
    mean[c] = static_cast<uchar>((img.at<cv::Vec3b>(2, 2)[c] + img.at<cv::Vec3b>(2, 3)[c] +
                                  img.at<cv::Vec3b>(3, 2)[c] + img.at<cv::Vec3b>(3, 3)[c] + 2) /
                                 4);
  EXPECT_EQ(shrunk.pixel(1, 1), rgbOf(mean));

  // A rectangle given right to left and bottom to top is the same rectangle.
  const RectLTRB reversed{12, 8, 0, 0};
  EXPECT_EQ(pixels(draw(&reversed)), pixels(grown));

  EXPECT_EQ(pixels(draw(nullptr)), pixels(canvas()));
}

TEST(CvvImage, DrawToHdcDrawsOnlyTheRegionOfInterest) {
  CvvImage holder;
  holder.CopyOf(numbered(6, 6), 1);
  // Columns 2 to 4 and rows 1 to 2. The target is also 3 x 2, so pixels map one to one, and the
  // expected values are read at whole-image positions: canvas (2, 1) is row 2, column 4.
  holder.SetROI(cv::Rect(2, 1, 3, 2));
  const RectLTRB rect{0, 0, 3, 2};
  QImage out = canvas();
  QPainter painter(&out);
  holder.DrawToHDC(painter, &rect);
  painter.end();
  EXPECT_EQ(out.pixel(0, 0), rgbOf(holder.GetImage().at<cv::Vec3b>(1, 2)));
  EXPECT_EQ(out.pixel(2, 1), rgbOf(holder.GetImage().at<cv::Vec3b>(2, 4)));
  EXPECT_EQ(out.pixel(3, 0), kCanvas);
  EXPECT_EQ(out.pixel(0, 2), kCanvas);
}

}  // namespace
