/*
 * Draws each palette as a labelled bar, saves the picture as a PNG and reads it back to prove that
 * the file holds the same pixels.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "camera/DrawTextToImage.h"
#include "camera/Palette.h"

// Writes every palette as a named colour bar into the build folder, for a
// person to look at.
TEST(PalettePicture, AllPalettesAsNamedBars) {
  constexpr int kLabel = 110, kBar = 512, kRow = 36, kGap = 4;
  cv::Mat picture(kPaletteCount * (kRow + kGap) + kGap, kLabel + kBar + kGap, CV_8UC3,
                  cv::Scalar(64, 64, 64));
  cv::Mat rampRow(kRow, kBar, CV_8UC1);
  // The bar is 512 pixels wide, so x / 2 runs from 0 to 255 and each value covers two columns.
  for (int y = 0; y < kRow; ++y)
    for (int x = 0; x < kBar; ++x) rampRow.at<uchar>(y, x) = static_cast<uchar>(x / 2);

  for (int p = 0; p < kPaletteCount; ++p) {
    const int top = kGap + p * (kRow + kGap);
    cv::Mat bar = picture(cv::Rect(kLabel, top, kBar, kRow));
    ColorizeImage(rampRow.data, bar.data, kBar, kRow, static_cast<int>(rampRow.step),
                  static_cast<int>(bar.step), p, 0, 256);
    // PaletteName gives an empty text for palette 8, so its label is written here.
    const QString name = p < 8 ? QString::fromLatin1(PaletteName(p)) : QStringLiteral("8 (설정)");
    DrawTextToImage(picture, picture, name, 18, 6, top + 9, cv::Scalar(200, 200, 200));
  }

  const std::string file = YRALUMET_BINARY_DIR "/palettes.png";
  ASSERT_TRUE(cv::imwrite(file, picture));
  const cv::Mat back = cv::imread(file, cv::IMREAD_COLOR);
  ASSERT_EQ(back.size(), picture.size());
  // PNG is lossless, so not one channel may differ.
  EXPECT_EQ(cv::norm(back, picture, cv::NORM_INF), 0.0);
}
