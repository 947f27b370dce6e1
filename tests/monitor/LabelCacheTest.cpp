/*
 * Holds LabelCache to the output of DrawTextToImage, pixel for pixel, whether a label is drawn for
 * the first time or again, and checks that the number of stored labels stays limited.
 */
#include "monitor/LabelCache.h"

#include <gtest/gtest.h>

#include "camera/DrawTextToImage.h"

namespace {

// The fixed seed gives the same noise on every call, so drawings made on separate images can be
// compared whole, blended edges included.
cv::Mat background(int channels) {
  cv::Mat image(60, 120, CV_8UC(channels));
  cv::RNG rng(3);
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  return image;
}

bool same(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF) == 0; }

}  // namespace

TEST(LabelCache, DrawsWhatDrawTextToImageDrawsFirstTimeAndAfter) {
  struct Case {
    QString text;
    int height, x, y, channels;
    cv::Scalar colour;
  };
  LabelCache cache;
  // On the 120 x 60 background, x = -5 starts left of the image, the label at (100, 50) sits close
  // to the bottom right corner, and x = 200 lies wholly outside.
  for (const Case& c : {Case{QStringLiteral("[55.5] [40.1]"), 11, 3, 4, 3, {255, 255, 255}},
                        Case{QStringLiteral("12 W=80.0,D=120.0"), 18, -5, 30, 3, {0, 255, 0}},
                        Case{QStringLiteral("보일러"), 28, 100, 50, 4, {0, 0, 255}},
                        Case{QStringLiteral("60.0"), 12, 0, 0, 3, {0, 0, 0}},
                        Case{QStringLiteral("x"), 0, 200, 0, 3, {0, 0, 0}}}) {
    SCOPED_TRACE(c.text.toStdString());
    cv::Mat expected = background(c.channels);
    DrawTextToImage(expected, expected, c.text, c.height, c.x, c.y, c.colour);
    // Pass 0 meets a new text and pass 1 a known one; each needs a fresh background, or the second
    // would draw over the first.
    for (int pass = 0; pass < 2; ++pass) {
      cv::Mat drawn = background(c.channels);
      cache.draw(drawn, c.text, c.height, c.x, c.y, c.colour);
      EXPECT_TRUE(same(drawn, expected)) << "pass " << pass;
    }
  }
  EXPECT_EQ(cache.size(), 4);  // the label off the image is never rendered
  // A text seen in another colour is another label.
  cv::Mat red = background(3), expected = background(3);
  cache.draw(red, QStringLiteral("60.0"), 12, 0, 0, {0, 0, 255});
  DrawTextToImage(expected, expected, QStringLiteral("60.0"), 12, 0, 0, {0, 0, 255});
  EXPECT_TRUE(same(red, expected));
}

TEST(LabelCache, StaysBoundedUnderEverNewTexts) {
  LabelCache cache;
  cv::Mat image = background(3);
  for (int i = 0; i < LabelCache::kMaxEntries + 10; ++i)
    cache.draw(image, QString::number(i), 11, 0, 0, {255, 255, 255});
  EXPECT_LE(cache.size(), LabelCache::kMaxEntries);
  // Keeping within the limit must not leave the cache empty after the last draw.
  EXPECT_GT(cache.size(), 0);
}
