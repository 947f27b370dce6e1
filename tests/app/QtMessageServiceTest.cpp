#include "app/QtMessageService.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "TestSupport.h"
#include "app/CMainFrame.h"
#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"
#include "monitor/CDlgPopUp.h"
#include "widgets/WindowOrder.h"

namespace {

// A display name set for the program, for the test's duration: the platform
// appends it to every title.
class DisplayName {
 public:
  DisplayName() : previous_(QGuiApplication::applicationDisplayName()) {
    QGuiApplication::setApplicationDisplayName(QStringLiteral("YRA-Sentiv"));
  }
  ~DisplayName() { QGuiApplication::setApplicationDisplayName(previous_); }

 private:
  QString previous_;
};

int boldWidthPx(const QString& text) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(text);
}

}  // namespace

TEST(QtMessageService, TitleIsShownAsTheTitleBarShowsIt) {
  // The program sets none: a title stands as it is.
  EXPECT_EQ(QtMessageService::shownTitle(QStringLiteral("확인!")), QStringLiteral("확인!"));
  DisplayName name;
  EXPECT_EQ(QtMessageService::shownTitle(QStringLiteral("확인!")),
            QStringLiteral("확인! \u2014 YRA-Sentiv"));
  EXPECT_EQ(QtMessageService::shownTitle(QStringLiteral("YRA-Sentiv")),
            QStringLiteral("YRA-Sentiv"));
  EXPECT_EQ(QtMessageService::shownTitle(QString()), QStringLiteral("YRA-Sentiv"));
}

// A short text under a long caption: the box is as wide as its whole title
// with the title bar's buttons beside it; a caption wider than the screen
// leaves the box on the screen.
TEST(QtMessageService, BoxIsWideEnoughForItsWholeTitle) {
  DisplayName name;
  const QString caption = QStringLiteral("카메라 데이터를 불러 오기 전에 확인해 주십시오");
  const auto box = QtMessageService::makeBox(QStringLiteral("OK?"), caption, MsgButtons::OkCancel,
                                             MsgIcon::Question);
  box->show();
  testsupport::pump(50);
  EXPECT_GE(box->width(), boldWidthPx(caption + QStringLiteral(" \u2014 YRA-Sentiv")) + 90);
  box->close();

  const auto shortTitled = QtMessageService::makeBox(QStringLiteral("OK?"), QStringLiteral("x"),
                                                     MsgButtons::Ok, MsgIcon::None);
  shortTitled->show();
  testsupport::pump(50);
  EXPECT_LT(shortTitled->width(), box->width());
  shortTitled->close();

  const auto huge = QtMessageService::makeBox(QStringLiteral("OK?"), QString(400, u'W'),
                                              MsgButtons::Ok, MsgIcon::None);
  huge->show();
  testsupport::pump(50);
  EXPECT_LE(huge->width(), huge->screen()->availableGeometry().width());
  huge->close();
}

// A popup's Send Message answer goes over that popup; a box that other code
// raises while the answer waits (the second window's refused password, a
// notice) goes over the main window, not over the popup or its answer, where
// it would hold both until answered.
TEST(QtMessageService, OnlyThePopupsOwnAnswerGoesOverThePopup) {
  ViewRecord view;
  CDlgLive unit(0);
  CDlgPopUp popup(unit, view);
  CMainFrame frame;
  frame.show();
  popup.show();
  QtMessageService service;
  MessageService& previous = messageService();
  setMessageService(&service);

  // Each box is gone once answered: what is checked is kept while it is up.
  QWidget* answerOwner = nullptr;
  QWidget* otherOwner = nullptr;
  bool otherShown = false;
  auto newBox = [](const QWidget* besides) {
    QWidget* box = nullptr;
    testsupport::waitUntil([&] {
      box = runningDialog();
      return box && box != besides && box->isVisible();
    });
    return box;
  };
  QTimer::singleShot(0, [&] {
    QWidget* answer = newBox(nullptr);
    if (!answer) return;
    answerOwner = answer->parentWidget();
    QTimer::singleShot(0, [&] {
      QWidget* other = newBox(answer);
      if (!other) return;
      otherShown = true;
      otherOwner = other->parentWidget();
      other->close();
    });
    messageBox(QStringLiteral("PW Error!"));
    answer->close();
  });
  popup.OnBnClickedSendMessage();
  setMessageService(&previous);

  EXPECT_EQ(answerOwner, &popup);
  ASSERT_TRUE(otherShown);
  EXPECT_EQ(otherOwner, &frame);
  popup.hide();
}
