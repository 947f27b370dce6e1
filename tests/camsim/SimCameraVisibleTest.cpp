/*
 * Streams from a dual and a plain camera and checks that the first alone sends visible pictures.
 * assembleVisible() joins the chunks, and OpenCV decodes the result to prove that it is a whole
 * JPEG.
 */
#include "SimRig.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace {

TEST(SimCameraVisible, ChunksArriveLastIndexFirstAndMakeAJpeg) {
  SimRig rig;
  // Camera 0 is dual, camera 1 is not.
  ASSERT_TRUE(rig.make({SimCameraType::T160x120, SimCameraType::T160x120}, 2));
  rig.send(0, "S", 4);
  rig.send(1, "S", 4);

  QList<VisiblePicture> pictures;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    // Starts over from the first chunk at each poll, as the peer's list only grows.
    pictures = assembleVisible(rig.peer(0).visible);
    return pictures.size() >= 2;
  }));
  for (const VisiblePicture& picture : pictures) {
    SCOPED_TRACE(picture.frameId);
    ASSERT_GE(picture.indexOrder.size(), 2);  // a 320x240 picture spans several chunks
    for (int i = 0; i < picture.indexOrder.size(); ++i)
      EXPECT_EQ(picture.indexOrder[i], picture.indexOrder.size() - 1 - i);
    const std::vector<uchar> bytes(picture.jpeg.begin(), picture.jpeg.end());
    const cv::Mat image = cv::imdecode(bytes, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.cols, 320);
    EXPECT_EQ(image.rows, 240);
  }
  EXPECT_NE(pictures[0].frameId, pictures[1].frameId);
  // The size is fixed at 1428 bytes, also for the chunk with the picture's end.
  for (const QByteArray& chunk : rig.peer(0).visible) EXPECT_EQ(chunk.size(), 8 + 1420);

  DecodedFrame frame;
  // A thermal frame proves that camera 1 is streaming, so its empty visible list means something.
  ASSERT_TRUE(rig.nextFrame(1, frame));
  EXPECT_TRUE(rig.peer(1).visible.isEmpty());
  EXPECT_EQ(rig.camera(1).counters().visibleFramesSent, 0u);
}

}  // namespace
