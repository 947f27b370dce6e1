/*
 * Drives the second window through a started view: drawing into its cells, showing and hiding it
 * with SUBOPEN kept in the ini file, the password behind its INS button, paging and placement. The
 * tests act on the view, the app command or the window's own buttons and then read the result from
 * the window, the view's fields or the file. The password prompt runs its own event loop, so its
 * answer has to be scheduled before the button is clicked.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ViewFixture.h"
#include "app/CDlgInfo.h"
#include "app/CYRALumetApp.h"
#include "app/InfoPanelField.h"
#include "camera/AlarmOutputs.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "monitor/CDlgChart.h"
#include "monitor/CDlgInspectPW.h"
#include "monitor/CDlgSubView.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/PasswordHash.h"
#include "widgets/CSSPNCtrl.h"
#include "widgets/CiPlotX.h"

namespace {

// Reads the file itself, so a test sees what was really saved and not what the view holds in
// memory.
QString subOpen(const ViewFixture& f) {
  return profileString(f.home.file(QStringLiteral("YRALumet.ini")), QStringLiteral("SET"),
                       QStringLiteral("SUBOPEN"));
}

// Presses INS and answers the password prompt it runs with `typed`.
void pressInsAndType(CDlgSubView& sub, const QString& typed) {
  bool answered = false;
  // Scheduled before the click, because click() does not return while the prompt is open; the
  // timer fires inside the prompt's loop.
  QTimer::singleShot(0, [&] {
    auto* prompt = sub.findChild<CDlgInspectPW*>();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(prompt->isVisible());
    prompt->passwordEdit()->setText(typed);
    prompt->OnBnClickedOk();
    answered = true;
  });
  sub.button(QStringLiteral("INS"))->click();  // returns once the prompt is answered
  // A failed ASSERT in the timer leaves only the lambda, so this is where a missing prompt shows
  // in the test itself.
  EXPECT_TRUE(answered);
  // A prompt left behind would be the one findChild returns at the next press.
  EXPECT_EQ(sub.findChild<CDlgInspectPW*>(), nullptr);
}

}  // namespace

TEST(ViewSubView, DrawsTheTickIntoItsCellOnlyWhileVisible) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  CDlgSubView& sub = *v.m_pDlgSubView;
  CDlgLive& unit = *v.m_pLive[1];
  CameraLink link(nullptr, &unit.m_lock, 1);
  link.Initialize(160, 120);
  unit.m_pLink = &link;
  unit.m_nWidth = 160;
  unit.m_nHeight = 120;
  // cv::Mat takes rows before columns, so 120, 160 matches the width of 160 and height of 120 set
  // above.
  unit.m_matThermal = cv::Mat(120, 160, CV_8UC1, cv::Scalar(180));
  unit.m_nOptionA2 = 0;
  v.SetGridLayout(2);

  const QColor dark(0x40, 0x40, 0x40);
  // A tick with the unit's worker pass inside it.
  auto tick = [&] {
    // DrawSubCamera stands on both sides of MakeCellPictures because the cell's picture is made in
    // between; only the second call can find it ready.
    v.m_pAlarmOutputs->DrawSubCamera(1);
    unit.MakeCellPictures();
    v.m_pAlarmOutputs->DrawSubCamera(1);
  };
  // Hidden: the tick's request draws nothing.
  ASSERT_FALSE(sub.isVisible());
  sub.SetLayout(2);
  // Camera 1 sits in cell 1, so cells 0 and 2 serve below as neighbours that must stay dark.
  ASSERT_EQ(unit.m_nSubCell, 1);
  const QPoint middle(sub.imageWidth() / 2, sub.imageHeight() / 2);
  tick();
  EXPECT_EQ(sub.cellPicture(1).pixelColor(middle), dark);

  v.ToggleSubView();
  ASSERT_TRUE(sub.isVisible());
  EXPECT_EQ(sub.layoutCode(), 2);
  tick();
  const QColor drawn = sub.cellPicture(1).pixelColor(middle);
  EXPECT_NE(drawn, dark);
  EXPECT_EQ(sub.cellPicture(0).pixelColor(middle), dark);
  EXPECT_EQ(sub.cellPicture(2).pixelColor(middle), dark);

  // The unit only borrows the link, which is a local destroyed before the fixture; the pointer
  // must be cleared before the view is torn down.
  unit.m_pLink = nullptr;
}

TEST(ViewSubView, CloseBoxWritesSubopenAndTheCommandTogglesIt) {
  ViewFixture f(ViewFixture::baseSettings() + "SUBOPEN=1\n");
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  CDlgSubView* sub = v.m_pDlgSubView;
  ASSERT_TRUE(sub->isVisible());  // reopened at start-up
  EXPECT_EQ(subOpen(f), QStringLiteral("1"));

  sub->close();
  EXPECT_FALSE(sub->isVisible());
  EXPECT_EQ(v.m_pDlgSubView, sub);  // hidden, not destroyed
  EXPECT_EQ(subOpen(f), QStringLiteral("0"));

  // The app object is handed no view, so the command has to find the running one by itself.
  CYRALumetApp app(nullptr);
  app.OnSubwindow();
  EXPECT_TRUE(sub->isVisible());
  EXPECT_EQ(subOpen(f), QStringLiteral("1"));
  app.OnSubwindow();
  EXPECT_FALSE(sub->isVisible());
  EXPECT_EQ(subOpen(f), QStringLiteral("0"));
}

TEST(ViewSubView, InsAsksForTheLevelOnePassword) {
  RecordingMessageService messages;
  // The file holds hashes of both passwords, while the steps below type the plain text.
  ViewFixture f(ViewFixture::baseSettings() +
                "PW=" + password::hash(QStringLiteral("Gate#7")).toUtf8() +
                "\nPW2=" + password::hash(QStringLiteral("Level2")).toUtf8() + "\n");
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  v.ToggleSubView();
  CDlgSubView& sub = *v.m_pDlgSubView;

  struct Step {
    const char* typed;
    int inspectionAfter;
    bool refused;
  };
  // The state runs 0, 1, 1, 0: the level two password is refused, the right one switches
  // inspection on, the wrong case is refused and leaves it on, and the right one switches it off
  // again.
  const Step steps[] = {
      {"Level2", 0, true}, {"Gate#7", 1, false}, {"gate#7", 1, true}, {"Gate#7", 0, false}};
  for (const Step& s : steps) {
    // Cleared for each step, so a count of 1 means this step's own message.
    messages.shown.clear();
    pressInsAndType(sub, QString::fromUtf8(s.typed));
    EXPECT_EQ(v.m_bInspection, s.inspectionAfter) << s.typed;
    EXPECT_EQ(v.m_pDlgInfo->inspectionField()->caption(),
              s.inspectionAfter ? QStringLiteral("INSPECTION") : QString())
        << s.typed;
    if (s.refused) {
      ASSERT_EQ(messages.shown.size(), 1u) << s.typed;
      EXPECT_EQ(messages.shown[0].text, QStringLiteral("PW Error!"));
    } else {
      EXPECT_TRUE(messages.shown.empty()) << s.typed;
    }
  }
}

TEST(ViewSubView, TrendAndPagingReachTheSecondWindow) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  CDlgSubView& sub = *v.m_pDlgSubView;
  EXPECT_EQ(sub.plot()->channelCount(), 200);
  sub.setLayoutCode(3);
  sub.show();
  // From page start 0, a step of 5 lands on 5.
  v.pageSubGridForward(5);
  EXPECT_EQ(sub.pageStart(), 5);
  v.returnGridsToFirstPage();
  EXPECT_EQ(sub.pageStart(), 0);
}

TEST(ViewSubView, OpensOverMostOfTheWorkAreaInsideIt) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  const QRect work(0, 0, v.m_nWorkRight, v.m_nWorkBottom);
  // The window has its place already while hidden, as SUBOPEN is not set here.
  const QRect placed = v.m_pDlgSubView->geometry();
  EXPECT_TRUE(work.contains(placed));
  // Multiplied before dividing, since 85 / 100 alone is 0 in integers. A work area of 1280 x 800
  // asks for at least 1088 x 640.
  EXPECT_GE(placed.width(), work.width() * 85 / 100);
  EXPECT_GE(placed.height(), work.height() * 8 / 10);
}
