// The ROI and mask editor driven through the real set-up window with mouse
// and key events.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <mutex>
#include <vector>

#include "UnitViewFixture.h"
#include "camera/CameraLink.h"
#include "camera/RoiStatistics.h"
#include "monitor/CDlgLiveSet.h"
#include "monitor/CDlgTemp.h"
#include "monitor/PictureFrame.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/SettingsNotSaved.h"

namespace {

// An 80 x 60 camera on the 640 x 480 picture at (10, 10): sensor pixel s
// lies at window coordinate 10 + 8 s.
class LiveSetEditorTest : public monitortest::UnitViewFixture {
 protected:
  static constexpr int kCam = 3;

  // The unit is linked before Open, so the window starts on a connected camera. Level 1 lets the
  // mouse edit.
  LiveSetEditorTest() : window(view) {
    linkedUnit(kCam);
    view.AccessLevel = 1;
    view.m_nLang = 0;  // English questions
    // Replaces the blocking run of a modal dialog: the ROI dialog is handed to onTemp, which plays
    // the operator, and other dialogs simply return.
    window.setModalRunner([this](QDialog& dialog) {
      if (auto* temp = dynamic_cast<CDlgTemp*>(&dialog)) onTemp(*temp);
    });
    window.Open(kCam, 0, 0);
    // The editor ignores the mouse during the first redraws; setting the count makes it ready
    // without waiting for them.
    window.m_nPassesSinceShown = CDlgLiveSet::kEditorWarmUpPasses;
  }
  // Runs before the members are destroyed, so the window is hidden while the message service and
  // onTemp still exist.
  ~LiveSetEditorTest() override { window.hide(); }

  // Sensor 20 lies at window coordinate 10 + 160 = 170. Sensor 0 uses 11, one pixel inside the
  // picture's edge, which still belongs to sensor pixel 0.
  static int wx(int sx) { return sx == 0 ? 11 : 10 + 8 * sx; }
  static int wy(int sy) { return sy == 0 ? 11 : 10 + 8 * sy; }
  QWidget* picture() { return window.picture(); }
  // The tests think in window coordinates, but the events go to the picture widget, whose origin
  // is at (10, 10).
  QPoint local(int x, int y) const { return QPoint(x - 10, y - 10); }

  // A move without a button, as the mouse tracking delivers it.
  void hover(int x, int y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(local(x, y)), QPointF(local(x, y)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(picture(), &move);
  }
  void press(int x, int y) { QTest::mousePress(picture(), Qt::LeftButton, {}, local(x, y)); }
  void dragTo(int x, int y) { QTest::mouseMove(picture(), local(x, y)); }
  void release(int x, int y) { QTest::mouseRelease(picture(), Qt::LeftButton, {}, local(x, y)); }
  // Hover, press, drag and release between two sensor pixels (released
  // beyond the picture's right edge when `outside`).
  void drag(int sx0, int sy0, int sx1, int sy1, bool outside = false) {
    // The move without a button comes first because it is what finds the corner handle under the
    // cursor; the press then grabs that handle.
    hover(wx(sx0), wy(sy0));
    press(wx(sx0), wy(sy0));
    dragTo(wx(sx1), wy(sy1));
    // The picture ends at 10 + 640 = 650, so 660 is outside it.
    release(outside ? 660 : wx(sx1), wy(sy1));
  }
  // A click without a drag: it selects the item under the point and draws nothing.
  void select(int sx, int sy) {
    hover(wx(sx), wy(sy));
    press(wx(sx), wy(sy));
    release(wx(sx), wy(sy));
  }
  void key(Qt::Key k) { QTest::keyClick(&window, k); }
  void clickRow(int row) {
    window.roiList()->setCurrentCell(row, 0);
    // Setting the current cell does not emit cellClicked, so the signal is sent by hand as a mouse
    // click would do.
    emit window.roiList()->cellClicked(row, 0);
  }

  CDlgLive& u() { return unit(kCam); }
  RoiSetting roi(int k) {
    // The table is shared with the unit, so it is read under the unit's lock and a copy is
    // returned.
    std::lock_guard<std::mutex> hold(u().m_lock);
    return u().m_pLink->rois()[static_cast<size_t>(k)];
  }
  void setRoi(int k, const RoiSetting& r) {
    std::lock_guard<std::mutex> hold(u().m_lock);
    u().m_pLink->rois()[static_cast<size_t>(k)] = r;
  }
  // ROI k: (2 + 3k, 2)..(4 + 3k, 10), mode k % 3, warning level 50 + k.
  void putRois(int n) {
    std::lock_guard<std::mutex> hold(u().m_lock);
    for (int k = 0; k < n; ++k) {
      RoiSetting& r = u().m_pLink->rois()[static_cast<size_t>(k)];
      // The end corner comes first in the initialiser: EX, EY, SX, SY, then LV1, LV2, MODE and
      // ENABLE. ROI 1 is thus (5, 2)..(7, 10) with mode 1 and warning level 51.
      r = RoiSetting{4 + 3 * k, 10, 2 + 3 * k, 2, 50.0f + k, 120.0f, k % 3, 1, 0};
      // Filled with a result, so that a test can see a delete clear it.
      u().m_fRoiMax[k] = 30.0f;
      u().m_bRoiResult[k] = true;
    }
    u().m_nRoiCnt = n;
  }
  // Mask m: (2 + 7m, 20)..(6 + 7m, 30).
  void putMasks(int n) {
    std::lock_guard<std::mutex> hold(u().m_lock);
    for (int m = 0; m < n; ++m) {
      // Unlike an ROI, a mask starts with its left and top. Mask 1 is (9, 20)..(13, 30).
      u().m_Mask[m] = MaskRect{2 + 7 * m, 20, 6 + 7 * m, 30};
      u().m_bMaskEnable[m] = 1;
    }
    u().m_nMaskCnt = n;
  }
  void maskMode() { window.maskModeRadio()->click(); }
  void roiMode() { window.roiModeRadio()->click(); }
  std::vector<QString> questions() const {
    std::vector<QString> texts;
    for (const auto& s : messages.shown) texts.push_back(s.text);
    return texts;
  }
  QString listText(int row, int column) const {
    const QTableWidgetItem* item = window.roiList()->item(row, column);
    return item ? item->text() : QString();
  }

  // Does nothing unless a test replaces it, which is the same as closing the ROI dialog unchanged.
  std::function<void(CDlgTemp&)> onTemp = [](CDlgTemp&) {};
  // Declared before window, so it is built first and destroyed last.
  RecordingMessageService messages;
  CDlgLiveSet window;
};

// An ROI 2 wide is refused and one 3 wide is offered. A mask 4 wide is offered only when the
// button is released outside the picture; 5 wide is enough inside, and 2 wide is too little in
// both places.
TEST_F(LiveSetEditorTest, NewItemsAreJudgedByWidthAndWhereTheyAreReleased) {
  struct Case {
    bool mask;
    int x0, y0, x1, y1;
    bool outside;
    const char* question;  // null: nothing asked, nothing added
  } cases[] = {
      {false, 20, 20, 20, 20, false, nullptr},  // a click without a drag
      {false, 20, 20, 22, 30, false, nullptr},  // 2 wide
      {false, 20, 20, 23, 30, false, "Do you want ROI?"},
      {false, 30, 40, 27, 20, false, "Do you want ROI?"},  // right to left, upwards
      {false, 20, 20, 23, 20, false, "Do you want ROI?"},  // the height is not judged
      {true, 20, 20, 24, 30, false, nullptr},              // 4 wide, released inside
      {true, 20, 20, 24, 30, true, "Do you want MASK?"},   // 4 wide, released outside
      {true, 20, 20, 25, 30, false, "Do you want MASK?"},
      {true, 20, 20, 22, 30, true, nullptr},  // 2 wide, released outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mask << " " << c.x0 << ".." << c.x1 << " " << c.outside);
    {
      std::lock_guard<std::mutex> hold(u().m_lock);
      // Every case starts from empty tables, so the new item belongs in slot 0.
      u().m_pLink->rois().fill(RoiSetting{});
      u().m_nRoiCnt = 0;
      u().m_nMaskCnt = 0;
      u().m_bMaskEnable[0] = 0;
    }
    messages.shown.clear();
    if (c.mask)
      maskMode();
    else
      roiMode();
    drag(c.x0, c.y0, c.x1, c.y1, c.outside);
    if (!c.question) {
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(c.mask ? u().m_nMaskCnt : u().m_nRoiCnt, 0);
      EXPECT_EQ(roi(0).ENABLE, 0);
      // -1 is the corner value of an empty slot, so the refused item left no trace of its drag.
      EXPECT_EQ(roi(0).SX, -1);
      EXPECT_EQ(u().m_bMaskEnable[0], 0);
      continue;
    }
    ASSERT_EQ(questions(), std::vector<QString>{QString::fromUtf8(c.question)});
    int sx, sy, ex, ey;
    if (c.mask) {
      EXPECT_EQ(u().m_nMaskCnt, 1);
      EXPECT_EQ(u().m_bMaskEnable[0], 1);
      const MaskRect m = u().m_Mask[0];
      sx = m.left, sy = m.top, ex = m.right, ey = m.bottom;
    } else {
      EXPECT_EQ(u().m_nRoiCnt, 1);
      const RoiSetting r = roi(0);
      EXPECT_EQ(r.ENABLE, 1);
      sx = r.SX, sy = r.SY, ex = r.EX, ey = r.EY;
      EXPECT_EQ(listText(0, 1), QStringLiteral("(%1,%2) (%3,%4)").arg(sx).arg(sy).arg(ex).arg(ey));
    }
    // The corners are stored in order whatever the direction of the drag: from (30, 40) to (27,
    // 20) gives (27, 20)..(30, 40).
    EXPECT_EQ(sx, std::min(c.x0, c.x1));
    EXPECT_EQ(ex, std::max(c.x0, c.x1));
    EXPECT_EQ(sy, std::min(c.y0, c.y1));
    EXPECT_EQ(ey, std::max(c.y0, c.y1));
  }
}

TEST_F(LiveSetEditorTest, AnItemBeingDrawnStaysOutOfTheTablesUntilAccepted) {
  putRois(1);
  RoiSetting slot1;
  // The slot has ENABLE 0 and no corners, so it is free although it carries a level and a mode.
  slot1.LV1 = 66.0f;  // a slot emptied earlier keeps its levels and mode
  slot1.MODE = 2;
  setRoi(1, slot1);
  hover(wx(40), wy(30));
  press(wx(40), wy(30));
  // The button is still down here, so the item exists only as a drawing in progress.
  dragTo(wx(50), wy(40));
  // What the worker would measure now: nothing new.
  EXPECT_EQ(roi(1).ENABLE, 0);
  EXPECT_EQ(roi(1).SX, -1);
  EXPECT_EQ(u().m_nRoiCnt, 1);

  messages.answers.push_back(MsgAnswer::Cancel);
  release(wx(50), wy(40));
  EXPECT_EQ(questions(), std::vector<QString>{QStringLiteral("Do you want ROI?")});
  // Cancel leaves the slot as it was before the drag.
  EXPECT_EQ(roi(1).ENABLE, 0);
  EXPECT_EQ(u().m_nRoiCnt, 1);

  // No answer is queued now, and the question then counts as accepted. The ROI goes into the first
  // free slot, 1.
  drag(40, 30, 50, 40);
  const RoiSetting added = roi(1);
  EXPECT_EQ(added.ENABLE, 1);
  EXPECT_EQ(added.SX, 40);
  EXPECT_EQ(added.EY, 40);
  // The new ROI takes only its corners from the drag; the level and mode are those the slot
  // already had.
  EXPECT_FLOAT_EQ(added.LV1, 66.0f);
  EXPECT_EQ(added.MODE, 2);
  EXPECT_EQ(u().m_nRoiCnt, 2);
}

TEST_F(LiveSetEditorTest, AReleaseWithoutItsOwnPressJudgesNothing) {
  // A wide mask refused with Cancel used to leave its slot's corners for
  // the next release to judge.
  maskMode();
  messages.answers.push_back(MsgAnswer::Cancel);
  drag(10, 10, 30, 30);
  ASSERT_EQ(messages.shown.size(), 1u);
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(3, 3));  // beside the picture
  // The press went to the window at (3, 3), outside the picture, so this release ends no drawing
  // and must ask nothing.
  release(wx(30), wy(30));
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(u().m_nMaskCnt, 0);

  // An item being drawn whose release was lost (the level fell meanwhile)
  // is not judged by a later release after a press beside the picture.
  press(wx(10), wy(10));
  dragTo(wx(30), wy(30));
  // At level 0 the release is ignored, so the drawing is left unfinished.
  view.AccessLevel = 0;
  release(wx(30), wy(30));
  view.AccessLevel = 1;
  // The level is back, so only the press beside the picture keeps the old corners, 20 wide, from
  // being judged by the next release.
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(3, 3));
  release(wx(30), wy(30));
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(u().m_nMaskCnt, 0);
}

TEST_F(LiveSetEditorTest, FullTablesStartNothing) {
  putRois(20);
  // The drag is 15 wide and clear of the existing items, so only the full table of 20 can stop it.
  drag(5, 40, 20, 50);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(u().m_nRoiCnt, 20);
  maskMode();
  // Ten is the size of the mask table. The masks lie in rows 20 to 30, away from the drag below.
  putMasks(10);
  drag(5, 40, 20, 50);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(u().m_nMaskCnt, 10);
}

TEST_F(LiveSetEditorTest, TheMouseWaitsForTheLinkTheFirstPassesAndTheLevel) {
  // The entry points directly: no event loop runs, so no redraw counts a pass.
  const unsigned left = CDlgLiveSet::kMkLButton;
  // A complete drag that is 20 wide. It leads to a question whenever the editor accepts the mouse,
  // so silence means that a condition stopped it.
  auto tryDraw = [&] {
    window.OnMouseMove(0, {wx(10), wy(10)});
    window.OnLButtonDown(left, {wx(10), wy(10)});
    window.OnMouseMove(left, {wx(30), wy(30)});
    window.OnLButtonUp(0, {wx(30), wy(30)});
  };
  // Four passes are one too few. From five on, the level and then the connection are what stop the
  // mouse.
  window.m_nPassesSinceShown = 4;
  tryDraw();
  EXPECT_TRUE(messages.shown.empty());
  window.m_nPassesSinceShown = 5;
  view.AccessLevel = 0;
  {
    std::lock_guard<std::mutex> hold(u().m_lock);
    // The map is stored row by row: sensor (10, 30) is at 30 * 80 + 10 = 2410.
    u().m_pLink->temperatureMap()[30 * 80 + 10] = 36.5f;
  }
  window.OnMouseMove(0, {wx(10), wy(30)});
  EXPECT_FLOAT_EQ(window.m_fCursorTemp, 36.5f);  // the temperature at any level
  tryDraw();
  EXPECT_TRUE(messages.shown.empty());
  view.AccessLevel = 2;
  // The level is high enough now, so the lost connection is the only thing in the way.
  u().m_bConnected = 0;
  tryDraw();
  EXPECT_TRUE(messages.shown.empty());
  u().m_bConnected = 1;
  // A move with another button or a modifier down draws nothing further.
  window.OnMouseMove(0, {wx(10), wy(10)});
  window.OnLButtonDown(left, {wx(10), wy(10)});
  // With Shift down the move does not stretch the item, so the release finds no width and does not
  // ask.
  window.OnMouseMove(left | CDlgLiveSet::kMkShift, {wx(30), wy(30)});
  window.OnLButtonUp(0, {wx(30), wy(30)});
  EXPECT_TRUE(messages.shown.empty());
  // All conditions hold, and the same drag now asks. This shows that the earlier silence came from
  // the conditions and not from the drag.
  tryDraw();
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(LiveSetEditorTest, TheCursorShowsTheLastColumnAndRowAtThePicturesEdge) {
  {
    std::lock_guard<std::mutex> hold(u().m_lock);
    // 59 * 80 + 79 = 4799 is the last of the map's 4800 values.
    u().m_pLink->temperatureMap()[59 * 80 + 79] = 42.25f;
    u().m_matThermal = cv::Mat(60, 80, CV_8UC1, cv::Scalar(0));
  }
  // (649 - 10) / 8 is 79.9, which becomes 80 and must be held at column 79; in the same way row 60
  // becomes 59.
  hover(649, 489);  // converts to sensor (80, 60)
  EXPECT_FLOAT_EQ(window.m_fCursorTemp, 42.25f);
  EXPECT_EQ(window.m_ptCursor, QPoint(639, 479));
  // Back inside the picture, so that the temperature text has room and falls within the area
  // searched below.
  hover(300, 250);
  window.RenderLiveImage();
  const cv::Mat& shown = window.displayImage();
  ASSERT_FALSE(shown.empty());
  int green = 0;  // ".0.0" drawn at (cursor x - 2, cursor y - 8)
  for (int y = 232; y < 252; ++y)
    for (int x = 288; x < 340; ++x) green += shown.at<cv::Vec3b>(y, x) == cv::Vec3b(0, 255, 0);
  EXPECT_GT(green, 0);
  // 660 is past the right edge at 650, so there is no temperature to show.
  hover(660, 250);
  EXPECT_EQ(window.m_fCursorTemp, CDlgLiveSet::kNoCursorTemperature);
}

TEST_F(LiveSetEditorTest, CornerDragsAreOrderedOnReleaseEvenWithAFullTable) {
  // The full table shows that editing an existing ROI needs no free slot.
  putRois(20);
  setRoi(1, RoiSetting{30, 40, 10, 20, 80.0f, 120.0f, 0, 1, 0});
  // Sensor (20, 30) is inside ROI 1 alone, since the other ROIs end at row 10.
  select(20, 30);
  ASSERT_EQ(window.m_nSelected, 1);
  ASSERT_EQ(window.m_bEdit, 1);
  // Grab corner 2 (EX, EY) and drag it left of SX and above SY.
  hover(wx(30), wy(40));
  EXPECT_EQ(window.m_nGrabbedCorner, 2);
  press(wx(30), wy(40));
  // During the drag EX and EY become 1, before SX = 10 and SY = 20. The release swaps them, giving
  // (1, 1)..(10, 20).
  dragTo(wx(1), wy(1));
  release(wx(1), wy(1));
  const RoiSetting r = roi(1);
  EXPECT_EQ(r.SX, 1);
  EXPECT_EQ(r.SY, 1);
  EXPECT_EQ(r.EX, 10);
  EXPECT_EQ(r.EY, 20);
  EXPECT_EQ(window.m_bEdit, 1);  // still selected for editing
  EXPECT_EQ(listText(1, 1), QStringLiteral("(1,1) (10,20)"));
  // A press off the handles ends the edit.
  press(wx(60), wy(50));
  release(wx(60), wy(50));
  EXPECT_EQ(window.m_bEdit, 0);
  EXPECT_EQ(window.m_nSelected, -1);
}

TEST_F(LiveSetEditorTest, APointRoiAtTheFarEdgeNamesTheLastPixelOnRelease) {
  putRois(1);
  // The sensor's last pixel is (79, 59), so 80 and 60 are one past it.
  setRoi(0, RoiSetting{80, 60, 80, 60, 80.0f, 120.0f, 0, 1, 0});  // as a camera reply may set it
  clickRow(0);
  hover(649, 489);  // on its handle
  // All four corners lie on the same point, and corner 0 is the one taken.
  ASSERT_EQ(window.m_nGrabbedCorner, 0);
  press(649, 489);
  // There was no move between press and release, so it is the release itself that brings the
  // corners back to 79 and 59.
  release(649, 489);
  const RoiSetting r = roi(0);
  EXPECT_EQ(r.SX, 79);
  EXPECT_EQ(r.EX, 79);
  EXPECT_EQ(r.SY, 59);
  EXPECT_EQ(r.EY, 59);
}

TEST_F(LiveSetEditorTest, ArrowsMoveTheSelectedItemWithinTheSensor) {
  putRois(2);          // ROI 2: (5, 2)..(7, 10)
  key(Qt::Key_Right);  // no edit: nothing moves
  EXPECT_EQ(roi(1).SX, 5);
  clickRow(1);
  // Both ends move together: 5..7 becomes 8..10, and the width stays the same.
  for (int i = 0; i < 3; ++i) key(Qt::Key_Right);
  EXPECT_EQ(roi(1).SX, 8);
  EXPECT_EQ(roi(1).EX, 10);
  EXPECT_EQ(listText(1, 1), QStringLiteral("(8,2) (10,10)"));
  // SY starts at 2, so only two of the five steps fit. EY stops with it at 8, which keeps the
  // height.
  for (int i = 0; i < 5; ++i) key(Qt::Key_Up);
  EXPECT_EQ(roi(1).SY, 0);  // two steps taken, then held at the top
  EXPECT_EQ(roi(1).EY, 8);
  // MASK mode moves the selected mask, and not beyond W.
  maskMode();
  putMasks(1);
  {
    std::lock_guard<std::mutex> hold(u().m_lock);
    // The right side is at 79. The first step takes it to 80, the sensor's width, and the second
    // is refused as a whole, so left stays at 71.
    u().m_Mask[0] = MaskRect{70, 20, 79, 30};
  }
  select(75, 25);
  ASSERT_EQ(window.m_bEdit, 1);
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  EXPECT_EQ(u().m_Mask[0].left, 71);
  EXPECT_EQ(u().m_Mask[0].right, 80);
  EXPECT_EQ(roi(0).SX, 2);  // no ROI moved
}

TEST_F(LiveSetEditorTest, DeletingAnRoiShiftsTheOnesAfterIt) {
  putRois(5);
  // Copies taken before the delete, because these two ROIs will sit one slot lower afterwards.
  const RoiSetting third = roi(2), fifth = roi(4);
  {
    std::lock_guard<std::mutex> hold(u().m_lock);
    // The values 30 to 34 and the 49 in the last slot tell the references apart, so a wrong shift
    // shows.
    for (int k = 0; k < 5; ++k) u().m_fDeltaRef[k] = 30.0f + k;
    u().m_fDeltaRef[19] = 49.0f;
  }
  clickRow(1);
  key(Qt::Key_Delete);
  // The question counts from one, so row 1 is ROI 2.
  EXPECT_EQ(questions(), std::vector<QString>{QStringLiteral("Do you want delete ROI numer 2?")});
  EXPECT_EQ(u().m_nRoiCnt, 4);
  EXPECT_EQ(roi(1).SX, third.SX);
  EXPECT_EQ(roi(1).MODE, third.MODE);
  EXPECT_FLOAT_EQ(roi(1).LV1, third.LV1);
  EXPECT_EQ(roi(3).MODE, fifth.MODE);
  EXPECT_EQ(roi(3).SX, fifth.SX);
  EXPECT_EQ(roi(4).ENABLE, 0);
  // The shift empties the last slot: its corners are -1 and LV2 is back at 120.
  const RoiSetting last = roi(19);
  EXPECT_EQ(last.SX, -1);
  EXPECT_FLOAT_EQ(last.LV2, 120.0f);
  {
    std::lock_guard<std::mutex> hold(u().m_lock);
    for (int k = 0; k < kRoiSlots; ++k) {
      // The results are cleared in every slot, because a value measured before the shift may
      // belong to another ROI now.
      EXPECT_FLOAT_EQ(u().m_fRoiMax[k], roistats::kNoResult);
      EXPECT_FALSE(u().m_bRoiResult[k]);
    }
    // Each reference moved with its ROI; the emptied last slot has none.
    EXPECT_FLOAT_EQ(u().m_fDeltaRef[0], 30.0f);
    // Slot 1 gets the 32 of slot 2 and slot 3 the 34 of slot 4. The 49 moves from 19 to 18, so the
    // shift covers the whole table and not just the ROIs in use.
    EXPECT_FLOAT_EQ(u().m_fDeltaRef[1], 32.0f);
    EXPECT_FLOAT_EQ(u().m_fDeltaRef[3], 34.0f);
    EXPECT_FLOAT_EQ(u().m_fDeltaRef[18], 49.0f);
    EXPECT_FLOAT_EQ(u().m_fDeltaRef[19], CDlgLive::kNoReference);
  }
  EXPECT_EQ(window.m_bEdit, 0);
  EXPECT_EQ(window.m_nSelected, -1);
  EXPECT_EQ(listText(3, 2), QStringLiteral("MIN"));  // the fifth ROI's mode, in row 4
  EXPECT_EQ(listText(4, 1), QString());
}

TEST_F(LiveSetEditorTest, DeletesTouchOnlyTheirOwnTableAndOnlyRealItems) {
  putRois(3);
  putMasks(3);
  maskMode();
  const MaskRect third = u().m_Mask[2];
  // Column 10 lies in mask index 1, which spans 9..13.
  select(10, 25);  // mask 2
  ASSERT_EQ(window.m_nSelected, 1);
  key(Qt::Key_Delete);
  EXPECT_EQ(questions(), std::vector<QString>{QStringLiteral("Do you want delete Mask numer 2?")});
  EXPECT_EQ(u().m_nMaskCnt, 2);
  EXPECT_EQ(u().m_Mask[1].left, third.left);
  EXPECT_EQ(u().m_bMaskEnable[2], 0);
  EXPECT_EQ(u().m_nRoiCnt, 3);
  // A list click selects ROIs only, in ROI mode; on a row without an ROI
  // Delete neither asks nor lowers the count.
  messages.shown.clear();
  // There are three ROIs, so row 7 is empty. The click still leaves MASK mode and selects the row.
  clickRow(7);
  EXPECT_TRUE(window.roiModeRadio()->isChecked());
  EXPECT_EQ(window.allDeleteButton()->text(), QStringLiteral("All ROI delete"));
  EXPECT_EQ(window.m_nSelected, 7);
  key(Qt::Key_Delete);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(u().m_nRoiCnt, 3);
  // Cancel keeps everything; a mode switch drops the selection.
  clickRow(0);
  messages.answers.push_back(MsgAnswer::Cancel);
  key(Qt::Key_Delete);
  EXPECT_EQ(u().m_nRoiCnt, 3);
  // Leaving ROI mode ends the edit, so a later Delete cannot act on an index that belongs to the
  // other table.
  maskMode();
  EXPECT_EQ(window.m_nSelected, -1);
  EXPECT_EQ(window.m_bEdit, 0);
}

TEST_F(LiveSetEditorTest, OneDeletePressAsksOnceWhicheverControlHasIt) {
  putRois(3);
  putMasks(2);
  struct Target {
    const char* name;
    // Delete may arrive at the picture, at a button that has the focus, or at the window itself.
    QWidget* widget;
  } targets[] = {{"picture", picture()}, {"OK", window.okButton()}, {"window", &window}};
  for (const Target& t : targets) {
    for (const bool mask : {false, true}) {
      SCOPED_TRACE(std::string(t.name) + (mask ? " mask" : " roi"));
      if (mask) {
        maskMode();
        select(10, 25);  // mask 2
      } else {
        clickRow(1);
      }
      ASSERT_EQ(window.m_bEdit, 1);
      messages.shown.clear();
      // Two Cancels are queued, so that a key handled twice would show as a second question
      // without deleting anything.
      messages.answers = {MsgAnswer::Cancel, MsgAnswer::Cancel};
      QTest::keyClick(t.widget, Qt::Key_Delete);
      EXPECT_EQ(questions(), std::vector<QString>{RoiEditor::deleteQuestion(mask, 2, false)});
      EXPECT_EQ(u().m_nRoiCnt, 3);
      EXPECT_EQ(u().m_nMaskCnt, 2);
      EXPECT_EQ(window.m_bEdit, 1);  // Cancel keeps the item selected
      // The unused Cancel is removed; otherwise it would answer the next question, which is meant
      // to be accepted.
      messages.answers.clear();
    }
  }
  // Answered OK, one press deletes one item.
  roiMode();
  clickRow(0);
  messages.shown.clear();
  QTest::keyClick(picture(), Qt::Key_Delete);
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(u().m_nRoiCnt, 2);
}

TEST_F(LiveSetEditorTest, EveryMaskTheFileEnablesCanBeSelectedDeletedAndKept) {
  // The main settings give no mask count while the file enables masks 0 and
  // 2 (mask 1 is disabled): both are in force and drawn.
  home.write(QStringLiteral("YRALumetRoi.ini"),
             "[CAM3]\nMASK_0=1,2,20,6,30\nMASK_1=0,40,40,50,50\nMASK_2=1,16,20,20,30\n");
  // Set to 0 as if the main settings gave no count. The link must work it out from the masks that
  // the file enables.
  u().m_nMaskCnt = 0;
  linkedUnit(kCam);  // a link reads the file
  EXPECT_EQ(u().m_nMaskCnt, 2);
  maskMode();
  select(18, 25);
  // MASK_2 of the file, columns 16..20, is selected as index 1: the enabled masks are packed and
  // the disabled one takes no slot.
  EXPECT_EQ(window.m_nSelected, 1);
  EXPECT_EQ(window.m_bEdit, 1);
  select(40, 5);  // a click off it ends the edit
  // Ten wide, so it is offered; it becomes the third mask.
  drag(40, 5, 50, 15);
  EXPECT_EQ(questions(), std::vector<QString>{QStringLiteral("Do you want MASK?")});
  EXPECT_EQ(u().m_nMaskCnt, 3);
  select(4, 25);
  ASSERT_EQ(window.m_nSelected, 0);
  // Deletes the mask at columns 2..6, so the other two move down to slots 0 and 1.
  key(Qt::Key_Delete);
  EXPECT_EQ(u().m_nMaskCnt, 2);
  const MaskRect expected[] = {{16, 20, 20, 30}, {40, 5, 50, 15}};
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(u().m_bMaskEnable[m], 1) << m;
    EXPECT_EQ(u().m_Mask[m].left, expected[m].left) << m;
    EXPECT_EQ(u().m_Mask[m].top, expected[m].top) << m;
    EXPECT_EQ(u().m_Mask[m].right, expected[m].right) << m;
    EXPECT_EQ(u().m_Mask[m].bottom, expected[m].bottom) << m;
  }
  EXPECT_EQ(u().m_bMaskEnable[2], 0);
  window.okButton()->click();
  // The count goes to the main settings file, the masks themselves to the ROI file.
  EXPECT_EQ(IniFile(view.m_strIniPath).value(u"CAM3", u"MASKCNT"), QStringLiteral("2"));
  const IniFile saved(view.m_strRoiPath);
  EXPECT_EQ(saved.value(u"CAM3", u"MASK_0"), QStringLiteral("1,16,20,20,30"));
  EXPECT_EQ(saved.value(u"CAM3", u"MASK_1"), QStringLiteral("1,40,5,50,15"));
  // The freed slot is written as disabled, so that a reload does not bring the deleted mask back.
  EXPECT_TRUE(saved.value(u"CAM3", u"MASK_2").startsWith(QStringLiteral("0,")));
}

TEST_F(LiveSetEditorTest, DeleteAllEmptiesTheCurrentTableInItsLanguage) {
  // Language 1 turns the questions Korean, while the button's own text stays English.
  view.m_nLang = 1;
  putRois(4);
  putMasks(2);
  EXPECT_EQ(window.allDeleteButton()->text(), QStringLiteral("All ROI delete"));
  window.allDeleteButton()->click();
  EXPECT_EQ(u().m_nRoiCnt, 0);
  EXPECT_EQ(roi(0).ENABLE, 0);
  EXPECT_EQ(roi(0).SX, -1);
  EXPECT_FLOAT_EQ(u().m_fRoiMax[0], roistats::kNoResult);
  // ROI mode is current, so the masks must survive the first click.
  EXPECT_EQ(u().m_nMaskCnt, 2);
  EXPECT_EQ(listText(0, 1), QString());
  maskMode();
  EXPECT_EQ(window.allDeleteButton()->text(), QStringLiteral("All Mask delete"));
  window.allDeleteButton()->click();
  EXPECT_EQ(u().m_nMaskCnt, 0);
  EXPECT_EQ(u().m_bMaskEnable[1], 0);
  // An emptied mask has -1 in its corners, as an emptied ROI has.
  EXPECT_EQ(u().m_Mask[1].right, -1);
  EXPECT_EQ(questions(), (std::vector<QString>{QStringLiteral("ROI 를 모두 삭제 하겠습니까?"),
                                               QStringLiteral("Mask 를 모두 삭제 하겠습니까?")}));
}

TEST_F(LiveSetEditorTest, QuestionsFollowTheLanguage) {
  view.m_nLang = 1;
  // The questions up to the ROI delete are refused, so the tables do not change between them.
  messages.answers.push_back(MsgAnswer::Cancel);
  drag(20, 20, 40, 40);
  maskMode();
  messages.answers.push_back(MsgAnswer::Cancel);
  drag(20, 20, 40, 40);
  putRois(3);
  roiMode();
  clickRow(2);
  messages.answers.push_back(MsgAnswer::Cancel);
  key(Qt::Key_Delete);
  // Changed while the window is open: the next question must already be in English, so the
  // language is read when the question is asked.
  view.m_nLang = 0;
  window.allDeleteButton()->click();
  EXPECT_EQ(questions(), (std::vector<QString>{QStringLiteral("ROI를 지정하시겠습니까?"),
                                               QStringLiteral("MASK를 지정하시겠습니까?"),
                                               QStringLiteral("3번째 ROI 를 삭제 하겠습니까?"),
                                               QStringLiteral("All ROI delete. Are you sure?")}));
}

TEST_F(LiveSetEditorTest, ListDoubleClickEditsOneRoiAndTheListFollows) {
  putRois(5);
  int openedFor = -1;
  // Plays the operator in the ROI dialog. The title counts from one, so row 4 must show "5 ROI
  // Set"; -2 marks a dialog for some other row.
  onTemp = [&](CDlgTemp& dlg) {
    openedFor = dlg.windowTitle() == QStringLiteral("5 ROI Set") ? 4 : -2;
    dlg.warningEdit()->setText(QStringLiteral("61.5"));
    dlg.dangerEdit()->setText(QStringLiteral("99"));
    dlg.modeRadio(1)->setChecked(true);
    dlg.OnBnClickedOk();
  };
  window.roiList()->setCurrentCell(4, 0);
  emit window.roiList()->cellDoubleClicked(4, 0);
  EXPECT_EQ(openedFor, 4);
  // The list shows the new values as soon as the dialog closes, before anything is saved.
  EXPECT_EQ(listText(4, 2), QStringLiteral("MIN"));
  EXPECT_EQ(listText(4, 3), QStringLiteral("61.5"));
  EXPECT_EQ(listText(4, 4), QStringLiteral("99.0"));
  EXPECT_FALSE(QFile::exists(view.m_strRoiPath));  // files change only at OK
  window.okButton()->click();
  const IniFile saved(view.m_strRoiPath);
  // The keys in the file count from zero, so the fifth ROI is LV1_4.
  EXPECT_EQ(saved.value(u"CAM3", u"LV1_4"), QStringLiteral("61.5"));
  EXPECT_EQ(saved.value(u"CAM3", u"MODE_4"), QStringLiteral("1"));
  EXPECT_EQ(IniFile(view.m_strIniPath).value(u"CAM3", u"ROICNT"), QStringLiteral("5"));
}

TEST_F(LiveSetEditorTest, ASaveThatFailsIsToldAndLeavesTheFileAsItWas) {
  putRois(2);
  home.write(QStringLiteral("YRALumetRoi.ini"), "[CAM3]\nENABLE_0=0\n");
  // The file can be written but not read, so the save cannot take over what it already holds.
  QFile::setPermissions(view.m_strRoiPath, QFileDevice::WriteOwner);
  {
    // Limited to this block, so that the permissions are restored and the file is read outside it.
    testsupport::WithoutFileRights rights;
    window.okButton()->click();
  }
  // Makes the file readable again, so that its content can be checked below.
  QFile::setPermissions(view.m_strRoiPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(questions(), std::vector<QString>{settingsNotSavedText(0)});
  EXPECT_EQ(IniFile(view.m_strRoiPath).value(u"CAM3", u"ENABLE_0"), QStringLiteral("0"));
}

// Answers a question after taking the camera's link away, as Unlink would
// while the box is open.
class UnlinkingMessages : public RecordingMessageService {
 public:
  explicit UnlinkingMessages(CDlgLive& unit) : unit_(unit) {}
  MsgAnswer show(const QString& text, const QString& caption, MsgButtons buttons,
                 MsgIcon icon) override {
    // The link goes before the answer is returned, so the editor continues after its question with
    // no link.
    unit_.StopLink();
    return RecordingMessageService::show(text, caption, buttons, icon);
  }

 private:
  CDlgLive& unit_;
};

TEST_F(LiveSetEditorTest, ALinkGoneDuringAQuestionOrTheRoiDialogIsLeftAlone) {
  putRois(3);
  {
    // While it exists, this service gets the questions in place of the fixture's; messages.shown
    // is still empty at the end.
    UnlinkingMessages unlink(u());
    drag(20, 20, 40, 40);
    EXPECT_EQ(unlink.shown.size(), 1u);
  }
  // The question was accepted, but without a link the new ROI must not be added.
  EXPECT_EQ(u().m_nRoiCnt, 3);
  // The block above stopped the link, so the next part needs a new one.
  linkedUnit(kCam);
  putRois(3);
  clickRow(0);
  {
    UnlinkingMessages unlink(u());
    key(Qt::Key_Delete);
    EXPECT_EQ(unlink.shown.size(), 1u);
  }
  EXPECT_EQ(u().m_nRoiCnt, 3);
  EXPECT_EQ(u().m_pLink, nullptr);

  linkedUnit(kCam);
  putRois(3);
  // The link disappears while the ROI dialog is open, which the window must notice when the dialog
  // returns.
  onTemp = [&](CDlgTemp&) { u().StopLink(); };
  window.roiList()->setCurrentCell(1, 0);
  emit window.roiList()->cellDoubleClicked(1, 0);
  EXPECT_EQ(u().m_pLink, nullptr);
  window.allDeleteButton()->click();  // nothing to ask about without a link
  window.okButton()->click();         // nor to save
  EXPECT_TRUE(messages.shown.empty());
  // Without a link OK has no ROI table to save, so no file may appear.
  EXPECT_FALSE(QFile::exists(view.m_strRoiPath));
}

}  // namespace
