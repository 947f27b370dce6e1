// Alarm popups against the other windows on a real X screen, stacked by a
// real window manager. The offscreen platform has neither, so this runs only
// under X: scripts/x-window-check starts Xvfb at 1280 x 800 with openbox and
// runs it. With YRALUMET_X_SHOTS set to a folder it leaves a picture of the
// screen at each step there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <vector>

#include "ViewFixture.h"
#include "monitor/CDlgPopUp.h"
#include "monitor/CDlgSubView.h"
#include "review/CDlgReview.h"

// Last: Xlib's macros (Bool, Status, None) break Qt headers that follow them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

Display* xDisplay() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

// The managed windows, bottom first, as the window manager stacks them.
std::vector<unsigned long> clientStacking() {
  std::vector<unsigned long> windows;
  Display* d = xDisplay();
  if (!d) return windows;
  XSync(d, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom list = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False);
  if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 4096, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    windows.assign(ids, ids + count);
  }
  if (data) XFree(data);
  return windows;
}

// Where a window stands in the stacking, bottom 0; -1 when not managed.
int stackIndex(const QWidget& w) {
  const std::vector<unsigned long> windows = clientStacking();
  for (std::size_t i = 0; i < windows.size(); ++i)
    if (windows[i] == w.winId()) return int(i);
  return -1;
}

bool above(const QWidget& upper, const QWidget& lower) {
  const int u = stackIndex(upper), l = stackIndex(lower);
  return u >= 0 && l >= 0 && u > l;
}

void shot(const char* name) {
  const QString folder = qEnvironmentVariable("YRALUMET_X_SHOTS");
  if (folder.isEmpty()) return;
  testsupport::pump(300);  // let the server draw what was mapped last
  QGuiApplication::primaryScreen()->grabWindow(0).save(
      QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

}  // namespace

TEST(PopupStackingOnX, APopupRaisedWhileReviewIsOpenStaysAboveTheMainWindowAfterwards) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb") || !xDisplay())
    GTEST_SKIP() << "needs an X screen with a window manager (scripts/x-window-check)";
  FramedView f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CMainFrame& frame = f.frame;
  CYRALumetView* view = f.view;
  ASSERT_TRUE(testsupport::waitUntil([&] { return stackIndex(frame) >= 0; }));
  auto* popup = dynamic_cast<CDlgPopUp*>(view->m_pLive[0]->m_pPopup.get());
  ASSERT_NE(popup, nullptr);

  // Review open; an alarm raises the popup over it; Review closes.
  bool reviewSeen = false, popupOverReview = false;
  QTimer::singleShot(0, [&] {
    auto* review = qobject_cast<CDlgReview*>(QApplication::activeModalWidget());
    reviewSeen = review && testsupport::waitUntil([&] { return above(*review, frame); });
    shot("review");
    popup->Raise(0, 0, 91.5f, 1);
    popupOverReview = review && testsupport::waitUntil([&] { return above(*popup, *review); });
    shot("popup-over-review");
    if (review) review->reject();
  });
  frame.action(ToolCommand::Review)->trigger();
  EXPECT_TRUE(reviewSeen);
  EXPECT_TRUE(popupOverReview);

  // The main window has the focus back and is raised by the window manager;
  // the popup stays above it.
  frame.activateWindow();
  frame.raise();
  testsupport::pump(500);
  EXPECT_TRUE(above(*popup, frame));
  shot("after-review");

  // The same after Settings opens and closes.
  QTimer::singleShot(0, [&] {
    testsupport::pump(300);
    if (QWidget* settings = QApplication::activeModalWidget()) settings->close();
  });
  frame.action(ToolCommand::Set)->trigger();
  frame.activateWindow();
  testsupport::pump(500);
  EXPECT_TRUE(above(*popup, frame));

  // The second window brought forward: the popup steps back in front of it.
  CDlgSubView* second = view->m_pDlgSubView;
  ASSERT_NE(second, nullptr);
  second->show();
  second->activateWindow();
  second->raise();
  ASSERT_TRUE(testsupport::waitUntil([&] { return stackIndex(*second) >= 0; }));
  testsupport::pump(500);
  EXPECT_TRUE(above(*popup, *second));
  EXPECT_TRUE(above(*popup, frame));
  shot("second-window");

  // A second camera's popup stands apart from the first, both wholly on the
  // screen, where the window manager put them.
  auto* popup2 = dynamic_cast<CDlgPopUp*>(view->m_pLive[1]->m_pPopup.get());
  ASSERT_NE(popup2, nullptr);
  popup2->Raise(1, 0, 88.0f, 1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return above(*popup2, frame); }));
  testsupport::pump(500);
  shot("two-popups");
  EXPECT_NE(popup->frameGeometry().topLeft(), popup2->frameGeometry().topLeft());
  for (CDlgPopUp* p : {popup, popup2})
    EXPECT_TRUE(p->screen()->availableGeometry().contains(p->frameGeometry()))
        << p->frameGeometry().x() << "," << p->frameGeometry().y();
  popup2->hide();
  popup->hide();
  second->hide();
  frame.close();
}
