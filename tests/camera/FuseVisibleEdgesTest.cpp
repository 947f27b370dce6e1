#include "camera/FuseVisibleEdges.h"

#include <climits>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Blue, green, red of the thermal picture; the red channel shows the cap.
const cv::Vec3b kThermal(10, 100, 240);

// A small uniform palette image: resized to the visible size it stays uniform.
cv::Mat thermalImage() { return cv::Mat(12, 16, CV_8UC3, cv::Scalar(10, 100, 240)); }

// Black visible frame with single grey points. Around a point of grey g the
// aperture-3 Laplacian is 2g on the four diagonal neighbours and negative on
// the point itself, so each point leaves an edge of min(2g, 255) at four places.
cv::Mat visibleWithPoints(const std::vector<std::pair<cv::Point, int>>& points) {
  cv::Mat visible(kHeight, kWidth, CV_8UC3, cv::Scalar::all(0));
  for (const auto& [at, grey] : points) visible.at<cv::Vec3b>(at) = cv::Vec3b(grey, grey, grey);
  return visible;
}

cv::Vec3b brightened(int boost) {
  return cv::Vec3b(cv::saturate_cast<uchar>(kThermal[0] + boost),
                   cv::saturate_cast<uchar>(kThermal[1] + boost),
                   cv::saturate_cast<uchar>(kThermal[2] + boost));
}

// Positions whose pixel differs from the plain thermal colour.
std::set<std::pair<int, int>> changedPixels(const cv::Mat& out) {
  std::set<std::pair<int, int>> changed;
  for (int y = 0; y < out.rows; ++y) {
    for (int x = 0; x < out.cols; ++x) {
      if (out.at<cv::Vec3b>(y, x) != kThermal) changed.insert({x, y});
    }
  }
  return changed;
}

std::set<std::pair<int, int>> diagonalsOf(int x, int y) {
  return {{x - 1, y - 1}, {x + 1, y - 1}, {x - 1, y + 1}, {x + 1, y + 1}};
}

}  // namespace

TEST(FuseVisibleEdges, EdgeStrengthAroundTheThreshold) {
  // Laplacian values are even, so the odd neighbour of the threshold only
  // arises from the area resize: that one goes through the edge map directly.
  struct Case {
    int grey;   // visible point
    int boost;  // added to each channel
  } cases[] = {
      {12, 0},     // e = 24, 2e = 48
      {13, 52},    // e = 26
      {25, 100},   // e = 50: red 240 + 100 caps at 255
      {64, 0},     // e = 128, 2e mod 256 = 0
      {100, 144},  // e = 200, 400 mod 256
      {200, 254},  // e saturates at 255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grey);
    cv::Mat out;
    FuseVisibleEdges(thermalImage(), visibleWithPoints({{{20, 20}, c.grey}}), out, 0, 0, 0);
    ASSERT_EQ(out.size(), cv::Size(kWidth, kHeight));
    ASSERT_EQ(out.type(), CV_8UC3);
    EXPECT_EQ(out.at<cv::Vec3b>(21, 21), brightened(c.boost));
    EXPECT_EQ(out.at<cv::Vec3b>(19, 19), brightened(c.boost));
    EXPECT_EQ(out.at<cv::Vec3b>(20, 20), kThermal);  // centre: negative Laplacian
    if (c.boost != 0) {
      EXPECT_EQ(changedPixels(out), diagonalsOf(20, 20));
    }
  }

  for (auto [edge, boost] : {std::pair{25, 0}, {26, 52}, {128, 0}, {200, 144}, {255, 254}}) {
    SCOPED_TRACE(edge);
    const cv::Mat warm(kHeight, kWidth, CV_8UC3, cv::Scalar(10, 100, 240));
    cv::Mat edges(kHeight, kWidth, CV_8UC1, cv::Scalar(0));
    edges.at<uchar>(7, 9) = uchar(edge);
    cv::Mat out;
    OverlayEdgeMap(warm, edges, out, 0, 0);
    EXPECT_EQ(out.at<cv::Vec3b>(7, 9), brightened(boost));
  }
}

TEST(FuseVisibleEdges, OffsetsMoveTheEdgesLeftAndUp) {
  const cv::Mat visible = visibleWithPoints({{{30, 20}, 60}});
  struct Case {
    int dx, dy;
  } cases[] = {{0, 0}, {5, 3}, {-4, 7}, {-33, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    cv::Mat out;
    FuseVisibleEdges(thermalImage(), visible, out, c.dx, c.dy, 0);
    std::set<std::pair<int, int>> want;
    for (auto [x, y] : diagonalsOf(30 - c.dx, 20 - c.dy)) {
      if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) want.insert({x, y});
    }
    EXPECT_EQ(changedPixels(out), want);
  }
}

TEST(FuseVisibleEdges, NegativeSizeDeltaLeavesTheLastRowsAndColumnsBare) {
  // Points all over the frame so that the shrunken map has edges everywhere.
  std::vector<std::pair<cv::Point, int>> points;
  for (int y = 1; y < kHeight; y += 3) {
    for (int x = 1; x < kWidth; x += 3) points.push_back({{x, y}, 255});
  }
  cv::Mat out;
  FuseVisibleEdges(thermalImage(), visibleWithPoints(points), out, 0, 0, -10);
  const auto changed = changedPixels(out);
  int beyond = 0, inside = 0;
  for (auto [x, y] : changed) (x >= kWidth - 10 || y >= kHeight - 10 ? beyond : inside)++;
  EXPECT_EQ(beyond, 0);
  EXPECT_GT(inside, 100);
}

TEST(FuseVisibleEdges, SizeDeltaAboveAThousandTurnsTheAlignmentOff) {
  const cv::Mat visible = visibleWithPoints({{{30, 20}, 60}});
  cv::Mat plain, off;
  FuseVisibleEdges(thermalImage(), visible, plain, 0, 0, 0);
  FuseVisibleEdges(thermalImage(), visible, off, 30, 40, 1001);
  EXPECT_EQ(changedPixels(off), diagonalsOf(30, 20));
  EXPECT_EQ(cv::norm(plain, off, cv::NORM_INF), 0.0);

  // A size delta of exactly 1000 is still used: the map grows to 1064 x 1048.
  cv::Mat grown;
  FuseVisibleEdges(thermalImage(), visible, grown, 0, 0, 1000);
  EXPECT_NE(changedPixels(grown), diagonalsOf(30, 20));

  // The views clear the stored values when any of them is above 1000.
  struct Case {
    int dx, dy, d;
    bool reset;
  } cases[] = {{30, 40, 1001, true},
               {1001, 0, 5, true},
               {0, 1001, 0, true},
               {1000, -2000, 1000, false},
               {12, -3, 5, false}};
  for (Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << "," << c.d);
    const Case before = c;
    EXPECT_EQ(ResetVisibleAlignmentIfOutOfRange(c.dx, c.dy, c.d), before.reset);
    if (before.reset) {
      EXPECT_EQ(c.dx, 0);
      EXPECT_EQ(c.dy, 0);
      EXPECT_EQ(c.d, 0);
    } else {
      EXPECT_EQ(c.dx, before.dx);
      EXPECT_EQ(c.dy, before.dy);
      EXPECT_EQ(c.d, before.d);
    }
  }
}

TEST(FuseVisibleEdges, AlignmentOutsideThePictureGivesTheThermalPictureAlone) {
  const cv::Mat visible = visibleWithPoints({{{30, 20}, 60}});
  struct Case {
    int dx, dy, d;
  } cases[] = {{0, 0, -kWidth},    {0, 0, -kHeight},        {0, 0, -999},
               {0, 0, INT_MIN},    {INT_MAX, 0, 0},         {INT_MIN, INT_MIN, 0},
               {0, INT_MAX, 1000}, {kWidth + 1000, 0, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << "," << c.d);
    cv::Mat out;
    FuseVisibleEdges(thermalImage(), visible, out, c.dx, c.dy, c.d);
    ASSERT_EQ(out.size(), cv::Size(kWidth, kHeight));
    EXPECT_TRUE(changedPixels(out).empty());
  }
}

TEST(FuseVisibleEdges, ThermalImageMayServeAsOutputAndBadInputsChangeNothing) {
  const cv::Mat visible = visibleWithPoints({{{30, 20}, 60}});
  cv::Mat picture(kHeight, kWidth, CV_8UC3, cv::Scalar(10, 100, 240));
  FuseVisibleEdges(picture, visible, picture, 0, 0, 0);
  EXPECT_EQ(changedPixels(picture), diagonalsOf(30, 20));

  cv::Mat out(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
  const cv::Mat before = out.clone();
  FuseVisibleEdges(thermalImage(), cv::Mat(), out, 0, 0, 0);
  FuseVisibleEdges(cv::Mat(), visible, out, 0, 0, 0);
  FuseVisibleEdges(thermalImage(), cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(0)), out, 0, 0, 0);
  EXPECT_EQ(cv::norm(out, before, cv::NORM_INF), 0.0);
}

TEST(FuseVisibleEdges, GreyWeightsTheFirstChannelAsRedAndBordersReplicate) {
  // Channel 0 of 100 alone weighs 0.299: grey 30, edge 60, 120 added. Blue-first
  // weights would give grey 11 and no edge at all.
  cv::Mat visible(kHeight, kWidth, CV_8UC3, cv::Scalar::all(0));
  visible.at<cv::Vec3b>(20, 30) = cv::Vec3b(100, 0, 0);
  cv::Mat out;
  FuseVisibleEdges(thermalImage(), visible, out, 0, 0, 0);
  EXPECT_EQ(out.at<cv::Vec3b>(21, 31), brightened(120));
  EXPECT_EQ(changedPixels(out), diagonalsOf(30, 20));

  // On the left border the point is repeated outside the picture, so the
  // border column itself gets edges above and below it.
  FuseVisibleEdges(thermalImage(), visibleWithPoints({{{0, 10}, 60}}), out, 0, 0, 0);
  const std::set<std::pair<int, int>> want = {{0, 9}, {0, 11}, {1, 9}, {1, 11}};
  EXPECT_EQ(changedPixels(out), want);
}
