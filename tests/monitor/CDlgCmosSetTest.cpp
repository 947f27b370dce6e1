/*
 * Presses the buttons of an alignment dialog and checks both the alignment held by the camera's
 * link and the commands that reach a UDP peer playing the camera. The move and size buttons change
 * the link's values, and Save sends them. The fixture opens the peer first; linkToPeer then
 * connects a unit to it and clears the connect traffic, so that later counts start from zero.
 */
#include "monitor/CDlgCmosSet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <mutex>
#include <opencv2/imgproc.hpp>

#include "CameraPeer.h"
#include "UnitViewFixture.h"
#include "camera/CameraLink.h"

namespace {

using monitortest::padded;

class CmosSetTest : public monitortest::UnitViewFixture {
 protected:
  void SetUp() override {
    port = monitortest::freeCameraPort(2);
    ASSERT_GT(port, 0);
    camera = monitortest::commandPeer(port);
    ASSERT_TRUE(camera->bound());
  }

  // Links camera i to the peer and takes the connect sequence off it.
  CDlgLive& linkToPeer(int i) {
    CDlgLive& u = unit(i);
    u.m_strIP = QStringLiteral("127.0.0.2");
    u.m_nPort = port;
    u.m_nType = 80;
    u.Relink();
    // Connecting sends five datagrams. Without the clear below, the tests would find these in
    // front of the dialog's own commands.
    EXPECT_TRUE(camera->receive(5));
    camera->received.clear();
    return u;
  }

  static VisibleAlignment alignment(CDlgLive& u) {
    // The alignment is copied under the link's own lock, so the caller can compare it after the
    // lock is released.
    std::lock_guard<std::mutex> hold(u.m_pLink->lock());
    return u.m_pLink->alignment();
  }

  monitortest::LinkBindScope bind;
  int port = 0;
  std::unique_ptr<testsupport::DatagramPeer> camera;
};

TEST_F(CmosSetTest, ButtonsMoveTheLinksAlignmentAndSaveSendsItInTwentyBytes) {
  CDlgLive& u = linkToPeer(2);
  CDlgCmosSet dlg(view, 2);
  // Left adds 3 to xOffset, so three presses give 9; Down takes 1 from yOffset and Plus adds 1 to
  // sizeDelta.
  for (int i = 0; i < 3; ++i) dlg.OnBnClickedLeft();
  dlg.OnBnClickedDown();
  dlg.OnBnClickedPlus();
  dlg.OnBnClickedPlus();
  const VisibleAlignment a = alignment(u);
  EXPECT_EQ(a.xOffset, 9);
  EXPECT_EQ(a.yOffset, -1);
  EXPECT_EQ(a.sizeDelta, 2);
  dlg.OnBnClickedSave();
  ASSERT_TRUE(camera->receive(1));
  EXPECT_EQ(camera->received.front(), padded("RO9,-1,2", 20));

  // The other buttons, and nothing is sent until Save.
  dlg.OnBnClickedRight();
  dlg.OnBnClickedUp();
  dlg.OnBnClickedUp();
  dlg.OnBnClickedMinus();
  // Continues from 9, -1, 2: Right gives 9 - 3 = 6, Up twice gives -1 + 2 = 1, and Minus gives 2 -
  // 1 = 1.
  EXPECT_EQ(alignment(u).xOffset, 6);
  EXPECT_EQ(alignment(u).yOffset, 1);
  EXPECT_EQ(alignment(u).sizeDelta, 1);
  dlg.OnBnClickedReset();
  EXPECT_EQ(alignment(u).xOffset, 0);
  EXPECT_EQ(alignment(u).yOffset, 0);
  EXPECT_EQ(alignment(u).sizeDelta, 0);
  dlg.OnBnClickedLightOn();
  dlg.OnBnClickedSave();
  // Three in total, counting the first Save. The light command comes second, which shows that the
  // moves and Reset sent nothing.
  ASSERT_TRUE(camera->receive(3));
  EXPECT_EQ(camera->received[1], padded("LN", 4));
  EXPECT_EQ(camera->received[2], padded("RO0,0,0", 20));
}

TEST_F(CmosSetTest, AMirrorSavesThroughTheLinkOfTheCameraItMirrors) {
  linkToPeer(2);
  CDlgLive& mirror = unit(7);
  mirror.m_strIP = QStringLiteral("127.0.0.2");
  mirror.m_bCopy = 1;
  mirror.m_nType = 80;
  mirror.Relink();
  ASSERT_TRUE(mirror.linked());
  // The mirror has the same address as camera 2, and that is how it finds its source.
  ASSERT_EQ(mirror.m_nCopySource, 2);

  CDlgCmosSet dlg(view, 7);
  dlg.OnBnClickedRight();
  dlg.OnBnClickedSave();
  ASSERT_TRUE(camera->receive(1));
  // One press of Right from 0 gives -3: the mirror's own alignment goes out through the link of
  // camera 2.
  EXPECT_EQ(camera->received.front(), padded("RO-3,0,0", 20));
  // The source's own alignment is not what was sent.
  EXPECT_EQ(alignment(unit(2)).xOffset, 0);
}

TEST_F(CmosSetTest, WithoutALinkEveryButtonDoesNothing) {
  CDlgCmosSet dlg(view, 4);
  dlg.OnBnClickedLeft();
  dlg.OnBnClickedPlus();
  dlg.OnBnClickedReset();
  dlg.OnBnClickedSave();
  dlg.OnBnClickedLightOff();
  EXPECT_FALSE(unit(4).linked());
  // Index 200 is one past the last camera; the dialog must accept it and stay idle.
  CDlgCmosSet outOfRange(view, 200);
  outOfRange.OnBnClickedSave();
  EXPECT_TRUE(camera->drainUntilMarker().isEmpty());
}

TEST_F(CmosSetTest, PreviewShowsTheFusedPictureOnceBothImagesExist) {
  CDlgLive& u = linkToPeer(2);
  CDlgCmosSet dlg(view, 2);
  EXPECT_TRUE(dlg.preview()->pixmap().isNull());
  {
    // The images are replaced under the unit's lock, which is released before the button handler
    // runs.
    std::lock_guard<std::mutex> hold(u.m_lock);
    u.m_matThermal = cv::Mat(60, 80, CV_8UC1, cv::Scalar(40));
    u.m_matVisible = cv::Mat::zeros(120, 160, CV_8UC3);
    cv::rectangle(u.m_matVisible, cv::Rect(40, 30, 80, 60), cv::Scalar(255, 255, 255), cv::FILLED);
  }
  // The button press redraws the preview, now that there are two images to fuse.
  dlg.OnBnClickedUp();
  EXPECT_FALSE(dlg.preview()->pixmap().isNull());
}

}  // namespace
