#include "review/ReviewDisplay.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "camera/Palette.h"
#include "review/ReviewRecording.h"

namespace {

using Pixel = cv::Vec3b;
const Pixel kRed(0, 0, 255);
const Pixel kBlue(255, 0, 0);
const Pixel kWhite(255, 255, 255);

int countColour(const cv::Mat& image, cv::Rect area, Pixel colour) {
  int n = 0;
  area &= cv::Rect(0, 0, image.cols, image.rows);
  for (int y = area.y; y < area.br().y; ++y)
    for (int x = area.x; x < area.br().x; ++x) n += image.at<Pixel>(y, x) == colour;
  return n;
}

// An 8 x 6 frame of 30.0 degrees shown at 400 x 300 (50 pixels per frame
// pixel), its ROI 1 the frame rectangle (2, 2)-(6, 4).
class ReviewDisplayTest : public ::testing::Test {
 protected:
  ReviewDisplayTest() {
    rec.ResetRois();
    rec.thermalLoaded = true;
    rec.width = 8;
    rec.height = 6;
    rec.map.assign(48, 30.0f);
    rec.map[3 * 8 + 4] = 41.5f;
    rec.map[5 * 8 + 7] = 12.5f;
    display.init(400, 300);
    ReviewDisplay::ScaleFrame(rec, 30.0f, 30.0f, 30.0f);  // band 28 to 32: 127
  }
  void enableRoi1() {
    ReviewRoi& r = rec.rois[0];
    r.ENABLE = 1;
    r.SX = 2, r.SY = 2, r.EX = 6, r.EY = 4;
    r.MAXX = 4, r.MAXY = 3, r.MINX = 5, r.MINY = 3;
    r.LV1 = 80.0f, r.LV2 = 120.4f;
  }

  ReviewRecording rec;
  ReviewDisplay display;
};

TEST(ReviewDisplayScale, ScalesOverTheFramesBandOfAtLeastFourDegrees) {
  ReviewRecording rec;
  rec.width = 3;
  rec.height = 1;
  rec.map = {30.0f, 31.0f, 40.0f};
  // min 30, max 31, mean 30.5: band 28.5 to 32.5, so 63.75 per degree.
  ReviewDisplay::ScaleFrame(rec, 30.0f, 31.0f, 30.5f);
  ASSERT_EQ(rec.scaled.type(), CV_8UC1);
  EXPECT_EQ(rec.scaled.at<uchar>(0, 0), 95);   // 95.6 truncated
  EXPECT_EQ(rec.scaled.at<uchar>(0, 1), 159);  // 159.4
  EXPECT_EQ(rec.scaled.at<uchar>(0, 2), 255);  // above the band: limited
  rec.map = {20.0f, 30.0f, 50.0f};
  ReviewDisplay::ScaleFrame(rec, 20.0f, 50.0f, 30.0f);  // the band is min to max
  EXPECT_EQ(rec.scaled.at<uchar>(0, 0), 0);
  EXPECT_EQ(rec.scaled.at<uchar>(0, 1), 85);
  EXPECT_EQ(rec.scaled.at<uchar>(0, 2), 255);
}

TEST_F(ReviewDisplayTest, PaletteZeroIsPlainGreyOthersGoThroughTheColouriser) {
  display.DrawThermal(rec);
  EXPECT_EQ(display.thermalDisplay().at<Pixel>(150, 20), Pixel(127, 127, 127));
  cv::Mat grey(1, 1, CV_8UC1, cv::Scalar(127)), coloured;
  for (int palette = 1; palette < ReviewDisplay::kPaletteCount; ++palette) {
    display.setPalette(palette);
    display.DrawThermal(rec);
    ASSERT_TRUE(ColorizeImage(grey, coloured, palette));
    EXPECT_EQ(display.thermalDisplay().at<Pixel>(150, 20), coloured.at<Pixel>(0, 0)) << palette;
  }
  EXPECT_NE(display.thermalDisplay().at<Pixel>(150, 20), Pixel(127, 127, 127));
}

TEST_F(ReviewDisplayTest, RoiOverlaySitsAtTheScaledCornersAndMarkers) {
  enableRoi1();
  rec.rois[5].SX = 0, rec.rois[5].SY = 0, rec.rois[5].EX = 1, rec.rois[5].EY = 1;  // disabled
  EXPECT_EQ(ReviewDisplay::roiLabel(rec.rois[0]), "(MAX W=80.0,D=120)");
  display.DrawThermal(rec);
  const cv::Mat& shown = display.thermalDisplay();
  const cv::Mat& report = display.thermalReport();
  // Right edge x = 300 from y = 100 to 200, thickness 1 on show, 2 in the report.
  EXPECT_EQ(shown.at<Pixel>(150, 300), kRed);
  EXPECT_EQ(shown.at<Pixel>(150, 302), Pixel(127, 127, 127));
  EXPECT_EQ(report.at<Pixel>(150, 300), kRed);
  EXPECT_EQ(countColour(report, {298, 150, 5, 1}, kRed), 2 + 1);
  EXPECT_EQ(shown.at<Pixel>(200, 250), kRed);  // bottom edge
  EXPECT_EQ(shown.at<Pixel>(130, 100), kRed);  // left edge
  EXPECT_EQ(shown.at<Pixel>(140, 150), Pixel(127, 127, 127));  // inside stays
  // Maximum marker at (200, 150): red ring, white ring of radius 4.
  for (const cv::Mat* image : {&shown, &report}) {
    EXPECT_EQ(image->at<Pixel>(150, 202), kRed);
    EXPECT_EQ(image->at<Pixel>(150, 196), kWhite);
    EXPECT_EQ(image->at<Pixel>(150, 252), kBlue);  // minimum at (250, 150)
    EXPECT_EQ(image->at<Pixel>(150, 254), kWhite);
  }
  // Disabled ROI 6 left nothing at (0..50, 0..50).
  EXPECT_EQ(countColour(shown, {0, 0, 60, 60}, kRed), 0);
  // Label on show; only the number in the report copy.
  const cv::Rect labelTail(140, 103, 150, 13);  // below the top edge
  EXPECT_GT(countColour(shown, labelTail, kRed), 20);
  EXPECT_EQ(countColour(report, labelTail, kRed), 0);
  EXPECT_GT(countColour(report, {100, 100, 40, 16}, kRed), 5);
  // Values line above the bottom edge on show only.
  EXPECT_GT(countColour(shown, {102, 188, 150, 11}, kRed), 20);
  EXPECT_EQ(countColour(report, {102, 188, 150, 11}, kRed), 0);
}

TEST_F(ReviewDisplayTest, VisiblePictureDrawnAgainShowsTheOverlayOnce) {
  QTemporaryDir dir;
  const std::string avi = dir.filePath(QStringLiteral("v.avi")).toStdString();
  {
    cv::VideoWriter writer(avi, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, cv::Size(80, 60));
    ASSERT_TRUE(writer.isOpened());
    writer.write(cv::Mat(60, 80, CV_8UC3, cv::Scalar(40, 160, 40)));
  }
  ASSERT_TRUE(rec.video.open(avi, cv::CAP_FFMPEG));
  ASSERT_TRUE(display.ReadVisibleFrame(rec));
  enableRoi1();
  display.DrawVisibleOverlay(rec);
  const Pixel frame = display.visibleDisplay().at<Pixel>(280, 380);  // away from the overlay
  ASSERT_GT(frame[1], 100);
  ASSERT_EQ(display.visibleDisplay().at<Pixel>(150, 202), kRed);
  // A paused step: the video stays, the ROI's maximum moves and its value changes.
  rec.rois[0].MAXX = 3;
  rec.rois[0].MAX = 77.7f;
  display.DrawVisibleOverlay(rec);
  // The video's own pixels vary a little with its compression.
  const auto isFrame = [&](const Pixel& p) { return cv::norm(p, frame, cv::NORM_INF) <= 12; };
  for (const cv::Mat* image : {&display.visibleDisplay(), &display.visibleReport()}) {
    EXPECT_TRUE(isFrame(image->at<Pixel>(150, 202)));  // the old marker is gone
    EXPECT_TRUE(isFrame(image->at<Pixel>(150, 196)));
    EXPECT_EQ(image->at<Pixel>(150, 152), kRed);  // the new one at (150, 150)
  }
}

TEST_F(ReviewDisplayTest, CursorTemperatureUnderTheMouse) {
  const int ox = 285, oy = 10;
  display.OnMouseMove(rec, Qt::NoButton, Qt::NoModifier, ox + 200, oy + 150);
  EXPECT_FLOAT_EQ(display.cursorTemperature(), 41.5f);  // column 4, row 3
  EXPECT_EQ(display.cursorX(), 200);
  EXPECT_EQ(display.cursorY(), 150);

  display.OnMouseMove(rec, Qt::LeftButton, Qt::NoModifier, ox + 200, oy + 150);
  EXPECT_EQ(display.cursorTemperature(), ReviewDisplay::kNoCursor);
  display.OnMouseMove(rec, Qt::LeftButton, Qt::ShiftModifier, ox + 200, oy + 150);
  EXPECT_FLOAT_EQ(display.cursorTemperature(), 41.5f);

  // The far corner rounds to column 8, row 6: the last ones are meant.
  display.OnMouseMove(rec, Qt::NoButton, Qt::NoModifier, ox + 399, oy + 299);
  EXPECT_FLOAT_EQ(display.cursorTemperature(), 12.5f);
  // The picture's own edge is outside.
  display.OnMouseMove(rec, Qt::NoButton, Qt::NoModifier, ox, oy + 100);
  EXPECT_EQ(display.cursorTemperature(), ReviewDisplay::kNoCursor);
}

TEST_F(ReviewDisplayTest, CursorTextIsDrawnBelowTheTopTenPixelsOnly) {
  const Pixel green(0, 255, 0);
  display.OnMouseMove(rec, Qt::NoButton, Qt::NoModifier, 285 + 100, 10 + 100);
  display.DrawThermal(rec);
  EXPECT_GT(countColour(display.thermalDisplay(), {105, 90, 60, 16}, green), 10);
  EXPECT_EQ(countColour(display.thermalReport(), {0, 0, 400, 300}, green), 0);

  display.OnMouseMove(rec, Qt::NoButton, Qt::NoModifier, 285 + 100, 10 + 5);
  display.DrawThermal(rec);
  EXPECT_EQ(countColour(display.thermalDisplay(), {0, 0, 400, 300}, green), 0);
}

}  // namespace

// Corners that reach the drawing unheld (no frame to hold them to when they
// were read) stay within the picture's reach: coordinates near the int
// limits once ended the process inside the line drawing.
TEST_F(ReviewDisplayTest, CornersFarOutsideTheFrameDrawOnlyTheEdgesInside) {
  enableRoi1();
  ReviewRoi& r = rec.rois[0];
  r.SX = 2, r.SY = 2, r.EX = 2000000000, r.EY = 2000000000;
  ReviewRoi& far = rec.rois[1];
  far.ENABLE = 1;
  far.SX = -2000000000, far.SY = 400000000, far.EX = 2147483647, far.EY = -2147483647 - 1;
  display.DrawThermal(rec);
  const cv::Mat& shown = display.thermalDisplay();
  // ROI 1's left and top edges from (100, 100) run on to the picture's end.
  EXPECT_EQ(shown.at<Pixel>(250, 100), kRed);
  EXPECT_EQ(shown.at<Pixel>(100, 350), kRed);
  EXPECT_EQ(shown.at<Pixel>(140, 150), Pixel(127, 127, 127));  // inside stays
}
