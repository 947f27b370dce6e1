#include "camera/FuseVisibleEdges.h"

#include <algorithm>
#include <cstdint>

#include <opencv2/imgproc.hpp>

namespace {

constexpr int kAlignmentOffLimit = 1000;
// Edge strengths at or below this, after doubling, are noise.
constexpr int kEdgeThreshold = 50;

bool isColourImage(const cv::Mat& m) { return !m.empty() && m.type() == CV_8UC3; }

}  // namespace

void OverlayEdgeMap(const cv::Mat& thermal, const cv::Mat& edges, cv::Mat& output, int xOffset,
                    int yOffset) {
  if (!isColourImage(thermal) || (!edges.empty() && edges.type() != CV_8UC1)) return;
  const int width = thermal.cols;
  const int height = thermal.rows;
  // The output may share the thermal image's pixels: each pixel is read
  // before it is written, so no copy is needed.
  if (output.data != thermal.data || output.size() != thermal.size() ||
      output.type() != thermal.type()) {
    thermal.copyTo(output);
  }

  // Offsets come from the camera's reply and may be anything an int holds:
  // the window of columns with an edge is worked out in 64 bits.
  const int64_t firstX = std::max<int64_t>(0, -int64_t(xOffset));
  const int64_t endX = std::min<int64_t>(width, int64_t(edges.cols) - xOffset);
  for (int y = 0; y < height; ++y) {
    const int64_t ey = int64_t(y) + yOffset;
    if (ey < 0 || ey >= edges.rows || firstX >= endX) continue;
    const uint8_t* e = edges.ptr<uint8_t>(int(ey));
    uint8_t* out = output.ptr<uint8_t>(y);
    for (int64_t x = firstX; x < endX; ++x) {
      // Doubling wraps at 256: strong edges (128 and above) come out weaker.
      const int boost = (2 * e[x + xOffset]) & 0xFF;
      if (boost <= kEdgeThreshold) continue;
      uint8_t* px = out + 3 * x;
      for (int c = 0; c < 3; ++c) px[c] = uint8_t(std::min(255, px[c] + boost));
    }
  }
}

void FuseVisibleEdges(const cv::Mat& thermal, const cv::Mat& visible, cv::Mat& output, int xOffset,
                      int yOffset, int sizeDelta) {
  if (!isColourImage(thermal) || !isColourImage(visible)) return;
  if (sizeDelta > kAlignmentOffLimit) xOffset = yOffset = sizeDelta = 0;
  const int width = visible.cols;
  const int height = visible.rows;

  // The red-first weights on a blue-first image: the edges were always found
  // this way and the alignment of every camera was set against them.
  cv::Mat grey;
  cv::cvtColor(visible, grey, cv::COLOR_RGB2GRAY);
  cv::Mat laplacian;
  cv::Laplacian(grey, laplacian, CV_16S, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
  cv::Mat edges;
  laplacian.convertTo(edges, CV_8U);  // saturates: only the bright side of an edge stays

  cv::Mat warm;
  cv::resize(thermal, warm, cv::Size(width, height), 0.0, 0.0, cv::INTER_LINEAR);

  const int64_t bigWidth = int64_t(width) + sizeDelta;
  const int64_t bigHeight = int64_t(height) + sizeDelta;
  cv::Mat big;
  if (bigWidth > 0 && bigHeight > 0) {
    cv::resize(edges, big, cv::Size(int(bigWidth), int(bigHeight)), 0.0, 0.0, cv::INTER_AREA);
  }
  OverlayEdgeMap(warm, big, output, xOffset, yOffset);
}

bool ResetVisibleAlignmentIfOutOfRange(int& xOffset, int& yOffset, int& sizeDelta) {
  if (xOffset <= kAlignmentOffLimit && yOffset <= kAlignmentOffLimit &&
      sizeDelta <= kAlignmentOffLimit) {
    return false;
  }
  xOffset = yOffset = sizeDelta = 0;
  return true;
}
