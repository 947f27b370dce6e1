#include "app/NoticeWindow.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "TestSupport.h"
#include "app/CMainFrame.h"
#include "app/QtMessageService.h"
#include "app/ViewAlarmOutputs.h"
#include "camera/EventRing.h"
#include "widgets/WindowOrder.h"

namespace {

// The service of the application, installed for a test.
class InstalledService {
 public:
  InstalledService() : previous_(&messageService()) { setMessageService(&service); }
  ~InstalledService() { setMessageService(previous_); }
  QtMessageService service;

 private:
  MessageService* previous_;
};

std::vector<QWidget*> shownWindows() {
  std::vector<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (dynamic_cast<NoticeWindow*>(w) || qobject_cast<QMessageBox*>(w)))
      shown.push_back(w);
  return shown;
}

Notice recordings(bool fault, int cycle) {
  return {ViewAlarmOutputs::kRecordingsTopic,
          fault ? ViewAlarmOutputs::recordingsFailingText(
                      1, QStringLiteral("/rec/20261218/CAM%1/EVENT").arg(cycle))
                : ViewAlarmOutputs::recordingsResumedText(1),
          fault, 1};
}

}  // namespace

// A disk freed and filled again and again: every notice lands in the one
// window, which no notice blocks on, and which shows the last text with how
// often the recordings failed, whole within the place the main window keeps
// for it; another topic gets a row of its own.
TEST(NoticeWindow, RepeatedNoticesUpdateOneWindowInPlace) {
  CMainFrame frame;
  frame.setGeometry(40, 60, 700, 500);
  frame.show();
  const QRect place(40, 60, 560, 230);
  windoworder::setNoticeArea([&] { return place; });
  InstalledService installed;
  for (int cycle = 1; cycle <= 4; ++cycle) {
    SCOPED_TRACE(cycle);
    for (const bool fault : {true, false}) {
      notify(recordings(fault, cycle));
      NoticeWindow* notices = installed.service.noticeWindow();
      ASSERT_NE(notices, nullptr);
      // Its text wraps within the place, where it stands whole.
      EXPECT_TRUE(place.contains(notices->frameGeometry()))
          << notices->frameGeometry().width() << "x" << notices->frameGeometry().height();
      EXPECT_EQ(shownWindows(), std::vector<QWidget*>{notices});
      EXPECT_EQ(runningDialog(), nullptr);
      ASSERT_EQ(notices->rowCount(), 1);
      EXPECT_EQ(notices->rowText(0), recordings(fault, cycle).text);
      EXPECT_EQ(notices->rowFailures(0), cycle);
      EXPECT_TRUE(
          notices->rowStatus(0).endsWith(QStringLiteral("이 창을 닫은 뒤 %1번 실패").arg(cycle)))
          << notices->rowStatus(0).toStdString();
    }
  }
  NoticeWindow& notices = *installed.service.noticeWindow();

  const QString ring = eventring::notSavedText(1, QStringLiteral("/prog/Event.ini"));
  notify({eventring::kNoticeTopic, ring, true, 1});
  ASSERT_EQ(notices.rowCount(), 2);
  EXPECT_EQ(notices.rowText(0), recordings(false, 4).text);
  EXPECT_EQ(notices.rowFailures(0), 4);
  EXPECT_EQ(notices.rowText(1), ring);
  EXPECT_EQ(notices.rowFailures(1), 1);

  // Closed by the operator: the counts start again with the next notice.
  notices.close();
  EXPECT_TRUE(shownWindows().empty());
  notify(recordings(true, 5));
  EXPECT_EQ(shownWindows(), std::vector<QWidget*>{&notices});
  ASSERT_EQ(notices.rowCount(), 1);
  EXPECT_EQ(notices.rowFailures(0), 1);
  EXPECT_EQ(notices.rowText(0), recordings(true, 5).text);
  notices.close();
  windoworder::setNoticeArea({});
}

// A row says when its notice came and, once its topic failed, how often since
// the window was last closed, in the notice's language.
TEST(NoticeWindow, EachRowSaysWhenAndHowOften) {
  NoticeWindow notices;
  const QDateTime at(QDate(2026, 12, 18), QTime(0, 53, 57));
  notices.post({QStringLiteral("a"), QStringLiteral("fine again"), false, 0}, QRect(), at);
  EXPECT_EQ(notices.rowStatus(0), QStringLiteral("2026/12/18 00:53:57"));
  notices.post({QStringLiteral("a"), QStringLiteral("failing"), true, 0}, QRect(), at);
  EXPECT_EQ(notices.rowStatus(0),
            QStringLiteral("2026/12/18 00:53:57 · failed once since this window was last closed"));
  notices.post({QStringLiteral("a"), QStringLiteral("failing"), true, 0}, QRect(), at.addSecs(3));
  EXPECT_EQ(
      notices.rowStatus(0),
      QStringLiteral("2026/12/18 00:54:00 · failed 2 times since this window was last closed"));
  EXPECT_EQ(notices.findChild<QPushButton*>()->text(), QStringLiteral("OK"));
  notices.post({QStringLiteral("a"), QStringLiteral("실패"), true, 1}, QRect(), at);
  EXPECT_EQ(notices.rowStatus(0), QStringLiteral("2026/12/18 00:53:57 · 이 창을 닫은 뒤 3번 실패"));
  EXPECT_EQ(notices.findChild<QPushButton*>()->text(), QStringLiteral("확인"));
  notices.close();
}
