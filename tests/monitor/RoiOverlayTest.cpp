#include "monitor/RoiOverlay.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "monitor/RoiEditor.h"
#include "monitor/RoiEditorHost.h"

namespace {

class NoWindow : public RoiEditorHost {
 public:
  CDlgLive* editedUnit() override { return nullptr; }
  int editorAccessLevel() const override { return 0; }
  bool editorKorean() const override { return false; }
  bool editorMaskMode() const override { return false; }
  int editorPasses() const override { return 0; }
  int editorPictureWidth() const override { return 400; }
  int editorPictureHeight() const override { return 300; }
  void FillRoiList() override {}
  bool editorAsk(const QString&) override { return false; }
};

cv::Vec3b at(const cv::Mat& m, int x, int y) { return m.at<cv::Vec3b>(y, x); }
const cv::Vec3b kRed(0, 0, 255), kYellow(0, 255, 255), kWhite(255, 255, 255), kGrey(200, 200, 200);

// An 80 x 60 camera drawn on a 400 x 300 picture (5 picture pixels a sensor pixel).
class RoiOverlayTest : public ::testing::Test {
 protected:
  RoiOverlayTest() : display(300, 400, CV_8UC3, cv::Scalar::all(100)) {
    source.sensorWidth = 80;
    source.sensorHeight = 60;
  }
  bool anyPixel(const cv::Rect& area, const cv::Vec3b& colour) const {
    const cv::Mat part = display(area & cv::Rect(0, 0, display.cols, display.rows));
    for (int y = 0; y < part.rows; ++y)
      for (int x = 0; x < part.cols; ++x)
        if (part.at<cv::Vec3b>(y, x) == colour) return true;
    return false;
  }

  cv::Mat display;
  CellSource source;
  NoWindow window;
  RoiEditor::Fields fields;
  RoiEditor editor{window, fields};
};

TEST_F(RoiOverlayTest, MasksAreOutlinedAndTheirPixelsDarkened) {
  source.masks[0] = MaskRect{10, 10, 30, 30};  // picture 50..150
  source.maskEnable[0] = 1;
  source.masks[1] = MaskRect{50, 10, 70, 30};  // picture 250..350
  source.maskEnable[1] = 1;
  source.masks[2] = MaskRect{40, 40, 50, 50};  // disabled: not drawn
  cv::Mat mask(60, 80, CV_8UC1, cv::Scalar(0));
  mask(cv::Rect(50, 10, 21, 21)).setTo(255);  // only mask 2 covers pixels
  display.at<cv::Vec3b>(100, 300) = cv::Vec3b(30, 100, 250);

  editor.SelectForEdit(0, true);
  editor.m_nGrabbed = 3;
  roioverlay::DrawMasks(display, source, mask, editor, true);
  EXPECT_EQ(at(display, 100, 50), kWhite);  // the selected mask's top edge
  EXPECT_EQ(at(display, 50, 100), kWhite);
  EXPECT_EQ(at(display, 150, 54), kRed);    // handle of the grabbed corner 3 (x2, y1)
  EXPECT_EQ(at(display, 50, 54), kYellow);  // corner 0
  // The other mask's outline is darkened with the pixels it covers,
  // not below 0.
  EXPECT_EQ(at(display, 300, 50), cv::Vec3b(160, 160, 160));
  EXPECT_EQ(at(display, 300, 100), cv::Vec3b(0, 60, 210));
  EXPECT_EQ(at(display, 200, 100), cv::Vec3b(100, 100, 100));  // between the masks
  EXPECT_EQ(at(display, 225, 225), cv::Vec3b(100, 100, 100));  // the disabled one

  // In ROI mode no mask is selected, and without the edit flag no handles.
  display.setTo(cv::Scalar::all(100));
  roioverlay::DrawMasks(display, source, cv::Mat(), editor, false);
  EXPECT_EQ(at(display, 100, 50), kGrey);
  EXPECT_FALSE(anyPixel({140, 44, 20, 20}, kRed));
}

TEST_F(RoiOverlayTest, RoisSelectedHandlesLabelsAndTheCursorTemperature) {
  RoiSetting a;
  a.SX = 10, a.SY = 10, a.EX = 30, a.EY = 30, a.ENABLE = 1;  // picture 50..150
  RoiSetting b = a;
  b.SX = 50, b.EX = 70;  // picture 250..350
  source.rois[0] = a;
  source.rois[1] = b;
  source.rois[2] = a;
  source.rois[2].ENABLE = 0;
  source.rois[2].SX = 40;
  editor.SelectForEdit(0, false);
  editor.m_fCursorTemp = 36.5f;
  editor.m_ptCursor = QPoint(200, 250);
  roioverlay::DrawRois(display, source, editor, false);
  EXPECT_EQ(at(display, 100, 150), kRed);     // the selected ROI's bottom edge
  EXPECT_EQ(at(display, 300, 150), kYellow);  // the other one
  // Handles, none grabbed yet: all yellow.
  EXPECT_EQ(at(display, 154, 50), kYellow);
  EXPECT_EQ(at(display, 46, 150), kYellow);
  EXPECT_TRUE(anyPixel({198, 242, 60, 20}, cv::Vec3b(0, 255, 0)));  // ".36.5"
  EXPECT_EQ(at(display, 200, 150), cv::Vec3b(100, 100, 100));       // nothing of the disabled ROI

  // In MASK mode the same index is no ROI selection: both yellow, no handles.
  display.setTo(cv::Scalar::all(100));
  editor.m_fCursorTemp = RoiEditor::kNoTemperature;
  roioverlay::DrawRois(display, source, editor, true);
  EXPECT_EQ(at(display, 100, 150), kYellow);
  EXPECT_FALSE(anyPixel({140, 40, 20, 20}, kRed));
  EXPECT_FALSE(anyPixel({0, 0, 400, 300}, cv::Vec3b(0, 255, 0)));
}

TEST_F(RoiOverlayTest, MarkersAndLevelLabelsFollowTheOptions) {
  RoiSetting a;
  a.SX = 10, a.SY = 10, a.EX = 30, a.EY = 30, a.ENABLE = 1;
  source.rois[0] = a;
  source.roiMaxPos[0] = PixelPos{20, 20};  // picture (100, 100)
  source.roiMinPos[0] = PixelPos{12, 24};  // picture (60, 120)
  source.roiMax[0] = 51.5f;
  source.look.optionM = 1;
  roioverlay::DrawRois(display, source, editor, false);
  EXPECT_EQ(at(display, 100, 102), kRed);                 // maximum marker
  EXPECT_EQ(at(display, 60, 122), cv::Vec3b(255, 0, 0));  // minimum marker
  EXPECT_EQ(at(display, 100, 96), kWhite);                // their white rings
  EXPECT_TRUE(anyPixel({50, 130, 100, 20}, kWhite));      // "(51.5,...)" above the bottom edge
  EXPECT_TRUE(anyPixel({51, 51, 20, 14}, kYellow));       // "1" in the label colour
  EXPECT_FALSE(anyPixel({152, 51, 100, 14}, kYellow));

  display.setTo(cv::Scalar::all(100));
  source.look.optionM = 0;
  source.look.optionLV = 1;
  roioverlay::DrawRois(display, source, editor, false);
  EXPECT_TRUE(anyPixel({152, 51, 100, 14}, kYellow));  // "1(W=80.0,D=120.0)" runs on
  EXPECT_FALSE(anyPixel({90, 90, 20, 20}, kRed));      // no markers
}

}  // namespace
