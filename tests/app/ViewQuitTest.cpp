#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTimer>

#include "ViewFixture.h"
#include "app/CDlgIPSet.h"
#include "app/CMainFrame.h"
#include "monitor/CDlgList.h"
#include "widgets/WindowOrder.h"

using testsupport::waitUntil;

namespace {

// A quit (the demo's timer, a session ending) while the camera list's address
// dialog is open: the dialog's loop ends, the list's handler returns, and the
// shutdown runs once the main loop has ended, as main() runs it.
TEST(ViewQuit, QuitWithTheAddressDialogOpenShutsDownAfterTheLoops) {
  ViewFixture f(ViewFixture::baseSettings() + "SHIFT_END=4\n");
  CMainFrame frame;
  CYRALumetView* view = f.view.release();
  frame.setView(view);
  frame.show();
  view->OnInitialUpdate();
  ASSERT_TRUE(waitUntil([&] { return view->startupComplete(); }, 10000));
  CDlgList& list = *view->m_pDlgList;
  list.list()->selectRow(0);

  bool dialogShown = false;
  bool handlerReturned = false;
  QTimer::singleShot(0, &list, [&] {
    list.OnNMDblclkCameraList();
    handlerReturned = true;
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!qobject_cast<CDlgIPSet*>(runningDialog())) return;
    dialogShown = true;
    poll.stop();
    QApplication::quit();
  });
  poll.start(5);
  QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });  // never hang the run
  const int rc = QApplication::exec();
  ASSERT_TRUE(dialogShown);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(handlerReturned);
  EXPECT_EQ(g_pMainView, view);  // nothing was released inside the dialog's loop

  view->Shutdown();
  EXPECT_EQ(g_pMainView, nullptr);
  EXPECT_EQ(view->m_pDlgList, nullptr);
  EXPECT_TRUE(f.log->entries().contains(QStringLiteral("lamp close")));
}

}  // namespace
