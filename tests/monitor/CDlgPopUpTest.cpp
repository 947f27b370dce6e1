#include "monitor/CDlgPopUp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <climits>
#include <opencv2/core.hpp>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "UnitViewFixture.h"
#include "camera/CameraLink.h"
#include "camera/Palette.h"
#include "monitor/CellPictureBoard.h"
#include "monitor/PictureFrame.h"
#include "monitor/PopupCascade.h"
#include "platform/AlarmSound.h"
#include "platform/MessageService.h"
#include "widgets/CSSPNCtrl.h"
#include "widgets/WindowOrder.h"

namespace {

using monitortest::UnitViewFixture;

// Camera 1 (index 0), linked, with its popup in place, as the application
// hands it over.
class PopupTest : public UnitViewFixture {
 protected:
  void SetUp() override {
    view.m_nRealarm = 60;
    CDlgLive& u = linkedUnit(0);
    auto owned = std::make_unique<CDlgPopUp>(u, view);
    popup = owned.get();
    u.m_pPopup = std::move(owned);
  }

  // ROI slot j of the link and its results.
  void setRoi(int j, RoiSetting roi, float max, float min, float avg, PixelPos maxPos = {}) {
    CDlgLive& u = unit(0);
    std::lock_guard<std::mutex> hold(u.m_lock);
    u.m_pLink->rois()[j] = roi;
    u.m_fRoiMax[j] = max;
    u.m_fRoiMin[j] = min;
    u.m_fRoiAvg[j] = avg;
    u.m_ptRoiMax[j] = maxPos;
  }

  void fillThermal(int value) {
    CDlgLive& u = unit(0);
    std::lock_guard<std::mutex> hold(u.m_lock);
    u.m_matThermal.setTo(value);
  }

  // One pass of the camera's worker (which draws the popup's picture), then
  // the popup's timer.
  void refresh() {
    unit(0).MakeCellPictures();
    popup->OnTimer();
  }

  cv::Vec3b pixel(int x, int y) const { return popup->colourImage().at<cv::Vec3b>(y, x); }

  static RoiSetting roi(int sx, int sy, int ex, int ey, int mode = 0) {
    RoiSetting r;
    r.SX = sx;
    r.SY = sy;
    r.EX = ex;
    r.EY = ey;
    r.MODE = mode;
    r.ENABLE = 1;
    return r;
  }

  CDlgPopUp* popup = nullptr;
  RecordingSoundPlayer sounds;
};

TEST_F(PopupTest, LevelAlarmFromTheTickNamesCameraAndListsEveryRoiAtALevel) {
  // LV1 80, LV2 120 by default. ROI 1 by its maximum, ROI 3 by its minimum
  // and ROI 4 by its average are at a level; ROI 2 is below; ROI 5 is above
  // but not in force.
  setRoi(0, roi(0, 0, 10, 10), 85.0f, 20.0f, 30.0f);
  setRoi(1, roi(0, 0, 10, 10), 79.9f, 20.0f, 30.0f);
  setRoi(2, roi(0, 0, 10, 10, 1), 10.0f, 130.5f, 10.0f);
  setRoi(3, roi(0, 0, 10, 10, 2), 10.0f, 10.0f, 120.0f);
  RoiSetting off = roi(0, 0, 10, 10);
  off.ENABLE = 0;
  setRoi(4, off, 150.0f, 150.0f, 150.0f);

  CDlgLive& u = unit(0);
  setAlarm(u, 1, 2, 130.5f);
  u.OnUnitTick();

  ASSERT_TRUE(popup->isVisible());
  EXPECT_EQ(u.m_bPopupShown, 1);
  EXPECT_EQ(popup->camera(), 0);
  EXPECT_EQ(popup->roi(), 2);
  EXPECT_EQ(popup->kind(), 1);
  EXPECT_EQ(popup->windowTitle(), QStringLiteral("CAM1 ROI3 Temp=130.5"));
  EXPECT_EQ(popup->banner()->caption(), QStringLiteral("가열로 1 이상온도 알람!"));
  EXPECT_TRUE(popup->timerActive());

  refresh();
  EXPECT_EQ(popup->banner()->caption(),
            QStringLiteral("가열로 1 이상 알람! ROI1 = 85.0, ROI3 = 130.5, ROI4 = 120.0, "));
}

TEST_F(PopupTest, DeltaAndFlameAlarmsHaveTheirOwnTitlesAndBanners) {
  setRoi(0, roi(0, 0, 10, 10), 150.0f, 150.0f, 150.0f);
  {
    std::lock_guard<std::mutex> hold(unit(0).m_lock);
    unit(0).m_fDeltaRef[1] = 95.0f;
  }
  struct Case {
    int kind;
    QString title;
    QString banner;
  } cases[] = {
      {3, QStringLiteral("CAM1 ROI2 Temp=107.3 ΔT=95.0"),
       QStringLiteral("가열로 1 ΔT 온도이상 알람!")},
      {4, QString(), QStringLiteral("불꽃 감지!!!!!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    popup->Raise(0, 1, 107.26f, c.kind);
    EXPECT_EQ(popup->windowTitle(), c.title);
    EXPECT_EQ(popup->banner()->caption(), c.banner);
    // The refresh lists no ROIs for these kinds, though ROI 1 is at a level.
    refresh();
    EXPECT_EQ(popup->banner()->caption(), c.banner);
    popup->hide();
  }
}

TEST_F(PopupTest, ClosingRearmsTheUnitAndTheTickBringsThePopupBackAfterRealarm) {
  view.m_nRealarm = 1;
  CDlgLive& u = unit(0);
  setAlarm(u, 1, 0, 90.0f);
  u.OnUnitTick();
  ASSERT_TRUE(popup->isVisible());
  u.OnUnitTick();  // the sound's next start is now 50 ticks away
  view.m_Sms.m_bSent = 1;
  sounds.played.clear();

  popup->close();
  EXPECT_FALSE(popup->isVisible());
  EXPECT_FALSE(popup->timerActive());
  EXPECT_TRUE(popup->colourImage().empty());
  EXPECT_EQ(u.m_bPopupShown, 0);
  EXPECT_EQ(u.m_nPopupCnt, 0);
  EXPECT_EQ(u.m_nSoundCnt, 0);
  EXPECT_EQ(view.m_Sms.m_bSent.load(), 0);

  // REALARM 1: twelve more active ticks stay quiet, the thirteenth brings
  // the popup back with its sound at once.
  for (int i = 0; i < 12; ++i) u.OnUnitTick();
  EXPECT_FALSE(popup->isVisible());
  EXPECT_TRUE(sounds.played.empty());
  u.OnUnitTick();
  EXPECT_TRUE(popup->isVisible());
  ASSERT_EQ(sounds.played.size(), 1u);
  EXPECT_EQ(sounds.played[0], view.m_strAlarmWav);
}

TEST_F(PopupTest, HidingClearsThePopupFieldsButNotTheSmsFlagWhichDestroyingClears) {
  CDlgLive& u = unit(0);
  setAlarm(u, 2, 0, 130.0f);
  u.OnUnitTick();
  u.m_nSoundCnt = 7;
  view.m_Sms.m_bSent = 1;

  popup->hide();
  EXPECT_EQ(u.m_bPopupShown, 0);
  EXPECT_EQ(u.m_nPopupCnt, 0);
  EXPECT_EQ(u.m_nSoundCnt, 7);
  EXPECT_EQ(view.m_Sms.m_bSent.load(), 1);
  EXPECT_FALSE(popup->timerActive());

  u.m_bPopupShown = 1;
  u.m_pPopup.reset();
  EXPECT_EQ(u.m_bPopupShown, 0);
  EXPECT_EQ(view.m_Sms.m_bSent.load(), 0);
}

TEST_F(PopupTest, ThermalPictureCarriesTheAlarmRoiAndItsHottestPointScaledToThePicture) {
  fillThermal(100);
  setRoi(2, roi(10, 10, 40, 30), 130.0f, 20.0f, 50.0f, {20, 20});
  popup->Raise(0, 2, 130.0f, 1);
  refresh();

  ASSERT_EQ(popup->colourImage().cols, 650);
  ASSERT_EQ(popup->colourImage().rows, 444);
  // 650 x 444 over an 80 x 60 frame: (10, 10) -> (81, 74), (40, 30) -> (325, 222),
  // (20, 20) -> (162, 148).
  const cv::Vec3b red(0, 0, 255), white(255, 255, 255), grey(100, 100, 100);
  EXPECT_EQ(pixel(81, 74), red);
  EXPECT_EQ(pixel(200, 74), red);
  EXPECT_EQ(pixel(81, 150), red);
  EXPECT_EQ(pixel(325, 222), red);
  EXPECT_EQ(pixel(80, 74), grey);
  EXPECT_EQ(pixel(250, 200), grey);
  EXPECT_EQ(pixel(162, 148), red);
  EXPECT_EQ(pixel(166, 148), white);
  EXPECT_EQ(pixel(162, 144), white);
  // What the picture frame shows is the coloured image, in the screen's
  // 32-bit format.
  const QImage& shown = popup->picture()->picture();
  ASSERT_EQ(shown.format(), QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(650, 444));
  for (const cv::Point p : {cv::Point(81, 74), cv::Point(250, 200), cv::Point(166, 148)}) {
    const cv::Vec3b bgr = pixel(p.x, p.y);
    EXPECT_EQ(shown.pixel(p.x, p.y), qRgb(bgr[2], bgr[1], bgr[0])) << p;
  }
}

TEST_F(PopupTest, TheCamerasWorkerDrawsThePictureAndTheTimerOnlyShowsIt) {
  fillThermal(200);
  setRoi(0, roi(0, 0, 1, 1), 90.0f, 90.0f, 90.0f);
  popup->Raise(0, 0, 90.0f, 1);
  popup->OnTimer();
  EXPECT_TRUE(popup->colourImage().empty()) << "no worker pass yet";

  std::thread([this] { unit(0).MakeCellPictures(); }).join();
  popup->OnTimer();
  EXPECT_EQ(pixel(400, 300), cv::Vec3b(200, 200, 200));

  // A palette chosen in the set-up window: the timer asks for it, the
  // worker's next pass draws it; until then the picture stays.
  unit(0).m_nOptionP = 2;
  popup->OnTimer();
  EXPECT_EQ(pixel(400, 300), cv::Vec3b(200, 200, 200));
  std::thread([this] { unit(0).MakeCellPictures(); }).join();
  popup->OnTimer();
  cv::Mat grey(1, 1, CV_8UC1, cv::Scalar(200)), expected;
  ASSERT_TRUE(ColorizeImage(grey, expected, 2, 0, 256));
  EXPECT_EQ(pixel(400, 300), expected.at<cv::Vec3b>(0, 0));

  // Hidden, the popup asks for nothing more.
  popup->hide();
  unit(0).MakeCellPictures();
  EXPECT_FALSE(CellPictureBoard::of(unit(0))->takePopupPicture());
}

TEST_F(PopupTest, WildRoiCornersFromTheFileAreClippedNotTrusted) {
  fillThermal(100);
  setRoi(2, roi(INT_MIN, -5, INT_MAX, 2000000000), 130.0f, 20.0f, 50.0f, {INT_MAX, INT_MIN});
  popup->Raise(0, 2, 130.0f, 1);
  refresh();
  // The left edge is off the picture; the top edge (y -5 -> -37) too.
  EXPECT_EQ(pixel(0, 0), cv::Vec3b(100, 100, 100));
  EXPECT_EQ(pixel(400, 300), cv::Vec3b(100, 100, 100));
}

TEST_F(PopupTest, APaletteColoursTheThermalPicture) {
  fillThermal(200);
  setRoi(0, roi(0, 0, 1, 1), 90.0f, 90.0f, 90.0f);
  unit(0).m_nOptionP = 2;
  popup->Raise(0, 0, 90.0f, 1);
  refresh();
  cv::Mat grey(1, 1, CV_8UC1, cv::Scalar(200)), expected;
  ASSERT_TRUE(ColorizeImage(grey, expected, 2, 0, 256));
  EXPECT_EQ(pixel(400, 300), expected.at<cv::Vec3b>(0, 0));
  EXPECT_NE(pixel(400, 300), cv::Vec3b(200, 200, 200));
}

TEST_F(PopupTest, CcdShowsTheVisiblePictureOfADualCameraAndIsOffForOthers) {
  fillThermal(100);
  setRoi(0, roi(0, 0, 1, 1), 90.0f, 90.0f, 90.0f);
  CDlgLive& u = unit(0);
  {
    std::lock_guard<std::mutex> hold(u.m_lock);
    u.m_matVisible = cv::Mat(120, 160, CV_8UC3, cv::Scalar(200, 10, 10));
  }

  popup->Raise(0, 0, 90.0f, 1);
  EXPECT_FALSE(popup->ccdButton()->isEnabled());
  popup->hide();

  u.m_bDual = 1;
  auto dual = std::make_unique<CDlgPopUp>(u, view);
  CDlgPopUp& p = *dual;
  u.m_pPopup = std::move(dual);
  popup = &p;
  p.Raise(0, 0, 90.0f, 1);
  EXPECT_TRUE(p.ccdButton()->isEnabled());
  EXPECT_EQ(p.ccdButton()->text(), QStringLiteral("CCD"));
  refresh();
  EXPECT_EQ(pixel(400, 300), cv::Vec3b(100, 100, 100));

  p.ccdButton()->click();
  EXPECT_TRUE(p.showVisible());
  EXPECT_EQ(p.ccdButton()->text(), QStringLiteral("IR"));
  refresh();
  EXPECT_EQ(pixel(400, 300), cv::Vec3b(200, 10, 10));

  // The choice outlives a hide and show.
  p.hide();
  p.Raise(0, 0, 90.0f, 1);
  EXPECT_TRUE(p.showVisible());
  p.ccdButton()->click();
  EXPECT_EQ(p.ccdButton()->text(), QStringLiteral("CCD"));
}

TEST_F(PopupTest, NoPictureWithoutALinkLeavesThePreviousOne) {
  fillThermal(100);
  setRoi(0, roi(0, 0, 1, 1), 90.0f, 90.0f, 90.0f);
  popup->Raise(0, 0, 90.0f, 1);
  refresh();
  const cv::Mat before = popup->colourImage().clone();
  unit(0).StopLink();
  refresh();
  EXPECT_EQ(cv::norm(before, popup->colourImage(), cv::NORM_INF), 0.0);
}

TEST_F(PopupTest, SendMessageSendsTheAlarmSmsOnlyWhenSmsIsInUse) {
  RecordingMessageService messages;
  popup->Raise(0, 0, 130.46f, 1);

  view.m_Sms.m_bUse = 0;
  popup->sendButton()->click();
  EXPECT_TRUE(outputs.sms.empty());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("문자전송 기능을 사용하지 않습니다"));
  EXPECT_EQ(messages.shown[0].buttons, MsgButtons::Ok);

  view.m_Sms.m_bUse = 1;
  popup->sendButton()->click();
  ASSERT_EQ(outputs.sms.size(), 1u);
  EXPECT_EQ(outputs.sms[0], QStringLiteral("[가열로 1 130.5이상온도감지!]\n"));
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, QStringLiteral("문자발송 완료!"));
  // Sending by hand does not hold back the tick's SMS of other cameras.
  EXPECT_EQ(view.m_Sms.m_bSent.load(), 0);
}

TEST_F(PopupTest, ResizingPutsThePictureBelowTheButtonsOverTheRestOfTheWindow) {
  popup->Raise(0, 0, 90.0f, 1);
  popup->resize(800, 600);
  EXPECT_EQ(popup->picture()->geometry(), QRect(0, 86, 800, 514));
  refresh();
  EXPECT_EQ(popup->colourImage().cols, 800);
  EXPECT_EQ(popup->colourImage().rows, 514);
}

TEST_F(PopupTest, EnterAndEscNeverCloseThePopupNorPressItsButtons) {
  RecordingMessageService messages;
  CDlgLive& u = unit(0);
  setAlarm(u, 1, 0, 90.0f);
  u.OnUnitTick();
  ASSERT_TRUE(popup->isVisible());
  for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    for (QWidget* target :
         {static_cast<QWidget*>(popup), static_cast<QWidget*>(popup->sendButton())}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &press);
    }
  }
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(u.m_bPopupShown, 1);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace

// Popups of many cameras at once, sharing the program's cascade over a grid:
// each stands on a place of its own inside the grid, sized so that
// kPlacesInView of them fit, the first lane running down one step a popup;
// a popup that comes back takes its place again.
TEST_F(PopupTest, PopupsOverAGridStandEachOnItsOwnPlaceInsideIt) {
  QWidget main;
  main.setGeometry(0, 0, 800, 600);  // the offscreen screen
  auto* grid = new QWidget(&main);
  grid->setGeometry(5, 5, 790, 590);
  main.show();
  const QRect area(grid->mapToGlobal(QPoint(0, 0)), grid->size());
  const auto cascade = std::make_shared<PopupCascade>(grid);
  std::vector<CDlgPopUp*> popups;
  for (int i = 1; i <= popupplacement::kPlacesInView; ++i) {
    auto owned = std::make_unique<CDlgPopUp>(unit(i), view, cascade);
    popups.push_back(owned.get());
    unit(i).m_pPopup = std::move(owned);
  }
  for (std::size_t i = 0; i < popups.size(); ++i) popups[i]->Raise(int(i) + 1, 0, 90.0f, 1);
  testsupport::pump(100);  // placed again once their frame is known
  std::set<std::pair<int, int>> corners;
  for (std::size_t i = 0; i < popups.size(); ++i) {
    const QRect frame = popups[i]->frameGeometry();
    EXPECT_TRUE(area.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    corners.insert({frame.x(), frame.y()});
    EXPECT_EQ(cascade->placeOf(popups[i]), int(i));
  }
  EXPECT_EQ(corners.size(), popups.size());
  // No title bar off X: a step is the least one. The first lane is the
  // rightmost.
  const QRect first = popups[0]->frameGeometry(), next = popups[1]->frameGeometry();
  EXPECT_EQ(first.top(), area.top());
  EXPECT_GE(first.left(), area.center().x());
  EXPECT_EQ(next.top() - first.top(), popupplacement::kCascadePx);
  EXPECT_GE(next.left() - first.left(), 0);
  EXPECT_LE(next.left() - first.left(), popupplacement::kCascadePx);
  // The picture fills the window below the buttons.
  const CDlgPopUp& one = *popups[0];
  EXPECT_EQ(one.picture()->geometry(), QRect(0, CDlgPopUp::kResizedPictureTop, one.width(),
                                             one.height() - CDlgPopUp::kResizedPictureTop));

  // The third goes and comes back while the others stay: it takes its place again.
  const QPoint left = popups[2]->frameGeometry().topLeft();
  popups[2]->OnClose();
  popups[2]->hide();
  popups[2]->Raise(3, 0, 91.0f, 1);
  EXPECT_EQ(popups[2]->frameGeometry().topLeft(), left);
  EXPECT_EQ(cascade->placeOf(popups[2]), 2);
  for (CDlgPopUp* p : popups) p->hide();
}

// A popup that a window manager minimises changes nothing of its alarm's
// timing (it still counts as shown: no repeat, the sound and the SMS count
// go on) and is back in sight, where it stood, at its next refresh; a later
// alarm of its camera updates its texts without moving it.
TEST_F(PopupTest, AMinimisedPopupKeepsItsAlarmsTimingAndComesBack) {
  CDlgLive& u = unit(0);
  u.m_bPopupShown = 1;
  u.m_nPopupCnt = 7;
  u.m_nSoundCnt = 3;
  popup->Raise(0, 0, 90.0f, 1);
  ASSERT_TRUE(popup->isVisible());
  const QPoint stood = popup->pos();
  popup->setWindowState(popup->windowState() | Qt::WindowMinimized);
  ASSERT_TRUE(popup->isMinimized());
  EXPECT_EQ(u.m_bPopupShown, 1);
  EXPECT_EQ(u.m_nPopupCnt, 7);
  EXPECT_EQ(u.m_nSoundCnt, 3);
  EXPECT_TRUE(popup->timerActive());

  popup->OnTimer();
  EXPECT_FALSE(popup->isMinimized());
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->pos(), stood);

  popup->Raise(0, 1, 95.0f, 2);
  EXPECT_EQ(popup->windowTitle(), QStringLiteral("CAM1 ROI2 Temp=95.0"));
  EXPECT_EQ(popup->pos(), stood);
  EXPECT_EQ(u.m_nPopupCnt, 7);
  popup->hide();
}

// A dialog run modally over another window does not block the popup: its
// CCD button answers a click that goes the way the window system's clicks
// go, through the modal checks; its Send Message sends the alarm's text
// then and there and answers over the popup. (That the popup stays above
// that window and leaves the focus where it is needs a window manager: the
// X-screen tests show it.)
TEST_F(PopupTest, AModalDialogOfAnotherWindowDoesNotBlockThePopup) {
  RecordingMessageService messages;
  view.m_Sms.m_bUse = 1;
  unit(0).m_bDual = 1;
  QWidget main;
  main.show();
  QDialog dialog(&main);
  bool switched = false, sent = false;
  QTimer::singleShot(0, [&] {
    unit(0).m_bPopupShown = 1;
    popup->Raise(0, 0, 90.0f, 1);
    auto click = [&](QPushButton* button) {
      QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                        button->mapTo(popup, button->rect().center()));
    };
    click(popup->ccdButton());
    switched = popup->showVisible() && popup->ccdButton()->text() == QStringLiteral("IR");
    click(popup->sendButton());
    sent = outputs.sms.size() == 1 && messages.shown.size() == 1 &&
           messages.shown[0].text == QStringLiteral("문자발송 완료!");
    dialog.reject();
  });
  runWindowModal(dialog);
  EXPECT_TRUE(switched);
  EXPECT_TRUE(sent);
  popup->hide();
}
