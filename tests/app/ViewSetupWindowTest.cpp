/*
 * Double-clicks on the camera grid open setup windows, and these tests drive them against four
 * simulated cameras linked over loopback. The fixture makes the cameras first, writes their ports
 * into the settings, starts the view and waits for the links, so each test begins with cameras 0
 * to 3 connected. One test follows how the three window slots are filled, refused and freed; the
 * other records by hand from a window and opens the resulting file with the review's reader.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <mutex>

#include "../camera/UnitFixtures.h"
#include "ViewFixture.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "monitor/CDlgLiveSet.h"
#include "monitor/CDlgSubView.h"
#include "monitor/CDlgView.h"
#include "platform/TextNumber.h"
#include "review/ReviewRecording.h"
#include "widgets/CiPlotX.h"

using testsupport::waitUntil;

namespace {

QPoint cellCentre(const CDlgView& grid, int cell) {
  const RectLTRB r = grid.pictureRect(cell);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Cameras 0 to 3 of the stand-in, linked at start-up; camera 5 has no port.
QByteArray settings(int basePort, const QString& root) {
  QByteArray ini = ViewFixture::baseSettings() + "AUTOLINK=1\nPATH=" + root.toUtf8() + "\n";
  for (int k = 0; k < 4; ++k)
    ini += "[CAM" + QByteArray::number(k) +
           "]\nIP=127.0.0.2\nPORT=" + QByteArray::number(basePort + k) +
           "\nTYPE=80\nDUAL=" + (k == 0 ? "1" : "0") + "\n";
  ini += "[CAM5]\nIP=127.0.0.2\n";
  return ini;
}

class ViewSetupWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cameras.make({SimCameraType::T80x60, SimCameraType::T80x60, SimCameraType::T80x60,
                              SimCameraType::T80x60},
                             15, 4));
    // The cameras must exist by now, because the settings carry their base port. PATH ends in a
    // slash here, and the recording test looks for its files under the same root.
    f = std::make_unique<ViewFixture>(settings(cameras.basePort, root.path() + "/"));
    f->home.write(QStringLiteral("YRALumetRoi.ini"),
                  "[CAM0]\nENABLE_0=1\nMODE_0=0\nSX_0=0\nSY_0=0\nEX_0=40\nEY_0=30\n");
    ASSERT_TRUE(f->start());
    v = f->view.get();
    ASSERT_TRUE(waitUntil(
        [&] {
          for (int k = 0; k < 4; ++k)
            if (!v->m_pLive[k]->m_bConnected) return false;
          return true;
        },
        10000));
    v->m_pDlgView->SetLayout(3);  // nine cells: cameras 0 to 8 on the first page
  }

  // Gives -1 for a camera that is not on the page, and doubleClick passes that on unchecked, so
  // tests may name only cameras the nine cells show.
  int cellOf(int camera) const {
    for (int c = 0; c < 9; ++c)
      if (v->m_pDlgView->cellCamera(c) == camera) return c;
    return -1;
  }
  void doubleClick(int camera) {
    v->m_pDlgView->OnLButtonDblClk(cellCentre(*v->m_pDlgView, cellOf(camera)));
  }

  // Members are destroyed in reverse order: the view goes first, while its recording folder and
  // the simulated cameras still exist. v only borrows the view that f owns.
  unittest::StandIns cameras;
  QTemporaryDir root;
  std::unique_ptr<ViewFixture> f;
  CYRALumetView* v = nullptr;
};

TEST_F(ViewSetupWindow, DoubleClicksFillTheThreeSlotsAndAClosedWindowFreesItsOwn) {
  doubleClick(5);  // no link: nothing opens
  for (CDlgLiveSet* w : v->m_pDlgLiveSet) EXPECT_TRUE(w->isHidden());

  for (int camera : {1, 2, 3}) doubleClick(camera);
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_TRUE(v->m_pDlgLiveSet[slot]->isVisible()) << slot;
    EXPECT_EQ(v->m_pDlgLiveSet[slot]->cameraIndex(), slot + 1);
    EXPECT_EQ(v->m_pDlgLiveSet[slot]->openedFrom(), 0);
  }
  // A fourth request neither opens a window nor takes over a slot: the cameras stay 1, 2 and 3.
  doubleClick(0);  // all three in use
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(v->m_pDlgLiveSet[slot]->cameraIndex(), slot + 1);

  // Closed by their close boxes, every slot comes back.
  for (CDlgLiveSet* w : v->m_pDlgLiveSet) w->close();
  // The same camera three times fills all three slots, so an open window does not block another
  // for its camera.
  for (int camera : {0, 0, 0}) doubleClick(camera);
  for (CDlgLiveSet* w : v->m_pDlgLiveSet) {
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->cameraIndex(), 0);
  }

  // The day change clears their trends with the others.
  CDlgLiveSet& w = *v->m_pDlgLiveSet[0];
  // Without a point beforehand, the zero after the clear would prove nothing.
  ASSERT_TRUE(waitUntil([&] { return w.plot()->pointCount(0) > 0; }));
  v->clearTrendPlots();
  EXPECT_EQ(w.plot()->pointCount(0), 0);

  // Unlinked while open: the window goes on without the link.
  v->Unlink();
  w.OnTimer();
  w.shutterButton()->click();
  EXPECT_TRUE(w.isVisible());
}

TEST_F(ViewSetupWindow, RecordsByHandIntoAUserRecordingTheReviewOpens) {
  doubleClick(0);
  CDlgLiveSet& w = *v->m_pDlgLiveSet[0];
  CDlgLive& unit = *v->m_pLive[0];
  ASSERT_EQ(w.cameraIndex(), 0);

  // While the range is automatic the range edits follow the frame.
  ASSERT_TRUE(waitUntil([&] {
    w.OnTimer();
    const FrameResults r = unit.m_pLink->copyResults();
    return w.lowEdit()->text() == textnum::fixed(r.minTemperature, 1) &&
           w.highEdit()->text() == textnum::fixed(r.maxTemperature, 1) &&
           r.maxTemperature > r.minTemperature;
  }));

  w.recButton()->click();
  EXPECT_EQ(w.recButton()->text(), QStringLiteral("Rec End"));
  const QString folder = root.path() + "/" + v->dateTimeNames().date + "/CAM1/USER";
  auto binFiles = [&] { return QDir(folder).entryList({QStringLiteral("*.bin")}, QDir::Files); };
  // The flag is read under the unit's own lock.
  auto recording = [&unit] {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    return unit.m_bUserRec != 0;
  };
  ASSERT_TRUE(waitUntil([&] { return !binFiles().isEmpty() && recording(); }, 10000));
  // With 10 passes counted here, the wait ends at 14 or more, which gives the recording time to
  // gather several frames before it is stopped.
  const unsigned long passes = unit.workerPasses();
  ASSERT_TRUE(waitUntil([&] { return unit.workerPasses() > passes + 3; }, 10000));
  w.recButton()->click();
  EXPECT_EQ(w.recButton()->text(), QStringLiteral("Rec Start"));
  // The button's text changes at once, but the flag may fall later; the file is opened only after
  // that.
  ASSERT_TRUE(waitUntil([&] { return !recording(); }, 10000));

  ReviewRecording review;
  ASSERT_TRUE(review.Open(folder + "/" + binFiles().first()));
  EXPECT_TRUE(review.thermalLoaded);
  EXPECT_EQ(review.width, 80);
  EXPECT_EQ(review.height, 60);
  // At least two whole frames: 2 * 80 * 60 = 9600 values.
  EXPECT_GE(review.values.size(), std::size_t(2 * 80 * 60));
}

}  // namespace
