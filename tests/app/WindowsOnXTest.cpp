// The windows on a real X screen, framed, placed and stacked by a real window
// manager: the alarm popups over every other window of the program and
// answering whatever window is open, their places over the camera grid, the
// cells of unlinked cameras, the notice window over the popups, and a message
// box's title as the window manager draws it. The offscreen platform has neither an X
// server nor a window manager, so these suites (named *OnX) run only under
// scripts/x-screen (Xvfb at 1280 x 800 with openbox), which the test run
// uses. With YRALUMET_X_SHOTS set to a folder a picture of the screen at
// each step lands there (scripts/x-window-check).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <functional>
#include <optional>
#include <vector>

#include "../camera/UnitFixtures.h"
#include "ViewFixture.h"
#include "app/CDlgIPSet.h"
#include "app/CDlgInfo.h"
#include "app/CDlgSet.h"
#include "app/NoticeWindow.h"
#include "app/QtMessageService.h"
#include "app/ViewAlarmOutputs.h"
#include "camera/CDlgLive.h"
#include "monitor/CDlgList.h"
#include "monitor/CDlgLiveSet.h"
#include "monitor/CDlgPopUp.h"
#include "monitor/CDlgSubView.h"
#include "monitor/CDlgView.h"
#include "widgets/CSSPNCtrl.h"

// Last: Xlib's macros (Bool, Status, None) break Qt headers that follow them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using testsupport::pump;
using testsupport::waitUntil;

namespace {

constexpr int kCameras = 6;
constexpr std::uint32_t kDark = 0x404040;

Display* xDisplay() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

bool onX() { return QGuiApplication::platformName() == QStringLiteral("xcb") && xDisplay(); }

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

// The frame the window manager puts round a window, as it writes it on the
// window (_NET_FRAME_EXTENTS): Qt's own idea of it can lag a mapping behind.
QMargins frameExtents(const QWidget& w) {
  Display* d = xDisplay();
  if (!d || !w.windowHandle()) return {};
  XSync(d, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  QMargins m;
  const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  if (XGetWindowProperty(d, w.winId(), extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count == 4) {
    const auto* v = reinterpret_cast<const long*>(data);
    m = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));  // left, right, top, bottom
  }
  if (data) XFree(data);
  return m;
}

// A window with its frame, on the screen.
QRect frameRect(const QWidget& w) { return w.geometry().marginsAdded(frameExtents(w)); }

void shot(const QString& name) {
  const QString folder = qEnvironmentVariable("YRALUMET_X_SHOTS");
  if (folder.isEmpty()) return;
  pump(300);  // let the server draw what was mapped last
  QGuiApplication::primaryScreen()->grabWindow(0).save(
      QDir(folder).filePath(name + QStringLiteral(".png")));
}

// xdotool, as the operator's mouse and keyboard; the event loop runs on
// meanwhile, so the program answers what it is sent.
bool xdotool(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStringLiteral("xdotool"), arguments);
  if (!tool.waitForStarted(5000)) return false;
  waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 10000);
  return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool clickAt(QPoint global) {
  // No --sync: it waits for a motion that never comes when the pointer is
  // there already; the click follows the move in the server's order anyway.
  return xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                  QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Whether window `w` stands on the screen in its frame where the window
// manager put it: exposed, framed, and no longer moving.
bool settled(const QWidget& w) {
  if (!waitUntil([&] {
        return w.windowHandle() && w.windowHandle()->isExposed() && frameExtents(w).top() > 0;
      }))
    return false;
  return waitUntil([&] {
    const QRect before = frameRect(w);
    pump(100);
    return frameRect(w) == before;
  });
}

// A click on the close box at the right end of the title bar that openbox
// draws, once the window has settled.
bool clickCloseBox(const QWidget& w) {
  if (!settled(w)) return false;
  const QRect frame = frameRect(w);
  const int titleBar = w.geometry().top() - frame.top();
  return clickAt({frame.right() - 10, frame.top() + titleBar / 2});
}

// A click in the middle of `button`, once its window has settled.
bool clickButton(const QWidget& button) {
  if (!settled(*button.window())) return false;
  return clickAt(button.mapToGlobal(button.rect().center()));
}

// A point on the title bar of `w`, at least `from` pixels in from its left
// end past the window menu, that `popup` does not cover.
QPoint freeTitlePoint(const QWidget& w, const QWidget& popup, int from) {
  const QRect frame = frameRect(w);
  const int y = frame.top() + (w.geometry().top() - frame.top()) / 2;
  for (int x = frame.left() + 30 + from; x < frame.right() - 60; x += 10)
    if (!frameRect(popup).contains(x, y)) return {x, y};
  return {frame.left() + 30 + from, y};
}

QRect globalRect(const QWidget& w, const QRect& inside) {
  return QRect(w.mapToGlobal(inside.topLeft()), inside.size());
}

QRect globalRect(const QWidget& w) { return globalRect(w, w.rect()); }

// The picture of a cell of either grid, on the screen.
template <class Grid>
QRect cellPicture(const Grid& grid, int cell) {
  const RectLTRB r = grid.pictureRect(cell);
  return globalRect(grid, QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

// The share of the screen's pixels in `area` that are not the dark background.
double litShare(const QRect& area) {
  const QImage image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || image.width() * image.height() == 0) return -1;
  long lit = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != kDark) ++lit;
  return double(lit) / (image.width() * image.height());
}

// The title bar of `w` as the screen shows it, the frame's whole width.
QImage titleBar(const QWidget& w) {
  const QRect frame = frameRect(w);
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, frame.x(), frame.y(), frame.width(), w.geometry().top() - frame.top())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The title's text as the window manager drew it on `w`: the pixels of its
// title bar that change when the title the window manager reads from the
// window is made blank behind Qt's back, cut to the columns that hold any.
// Null when nothing changed.
QImage drawnTitle(const QWidget& w) {
  const QImage drawn = titleBar(w);
  Display* d = xDisplay();
  const QByteArray blank(" ");
  XChangeProperty(d, w.winId(), XInternAtom(d, "_NET_WM_NAME", False),
                  XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(blank.constData()), int(blank.size()));
  XSync(d, False);
  QImage bare;
  waitUntil([&] {
    bare = titleBar(w);
    return bare.size() == drawn.size() && bare != drawn;
  });
  if (bare.size() != drawn.size() || bare == drawn) return {};
  QImage text(drawn.size(), QImage::Format_Mono);
  text.fill(0);
  int left = drawn.width(), right = -1;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const QRgb a = drawn.pixel(x, y), b = bare.pixel(x, y);
      const int change = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                         std::abs(qBlue(a) - qBlue(b));
      if (change < 48) continue;
      text.setPixel(x, y, 1);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  return right < left ? QImage() : text.copy(left, 0, right - left + 1, text.height());
}

// The main window on six stand-in cameras of 160 x 120 that it links at
// start-up, with the second window and nine cells in each grid.
struct Plant {
  Plant() {
    ok = cameras.make(QList<SimCameraType>(kCameras, SimCameraType::T160x120), 15);
    if (!ok) return;
    QByteArray ini = ViewFixture::baseSettings() + "AUTOLINK=1\nSUBOPEN=1\n[ETC]\nVIEW=3\n";
    for (int k = 0; k < kCameras; ++k)
      ini += "[CAM" + QByteArray::number(k) +
             "]\nIP=127.0.0.2\nPORT=" + QByteArray::number(cameras.basePort + k) +
             "\nTYPE=160\nPOS=Line " + QByteArray::number(k + 1) + "\n";
    framed = std::make_unique<FramedView>(ini);
    ok = framed->start() && waitUntil([this] { return stackIndex(frame()) >= 0; });
  }
  ~Plant() {
    if (!framed) return;
    for (int k = 0; k < kCameras; ++k) popup(k).hide();
    framed->frame.close();
  }

  CMainFrame& frame() { return framed->frame; }
  CYRALumetView& view() { return *framed->view; }
  CDlgPopUp& popup(int camera) {
    return *dynamic_cast<CDlgPopUp*>(view().m_pLive[camera]->m_pPopup.get());
  }
  bool allConnected() {
    for (int k = 0; k < kCameras; ++k)
      if (!view().m_pLive[k]->m_bConnected) return false;
    return true;
  }

  unittest::StandIns cameras;
  std::unique_ptr<FramedView> framed;
  bool ok = false;
};

// Runs `opener`, which opens a modal window and returns once it is closed;
// while it is open (on the screen, above the main window) `body` runs with
// it, and then the window is closed.
void whileModal(CMainFrame& frame, const std::function<void()>& opener,
                const std::function<void(QWidget&)>& body) {
  QWidget* before = QApplication::activeModalWidget();
  bool ran = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = nullptr;
    const bool open = waitUntil([&] {
      modal = QApplication::activeModalWidget();
      return modal && modal != before && above(*modal, frame);
    });
    EXPECT_TRUE(open) << "the window did not open over the main window";
    if (!open) {
      if (modal && modal != before) modal->close();
      return;
    }
    ran = true;
    body(*modal);
    modal->close();
  });
  opener();
  EXPECT_TRUE(ran);
}

}  // namespace

// Whatever window of the program is open when an alarm fires, the popup
// stands above it and the main window, and a click on its close box closes
// it; keys typed into the open window stay there.
TEST(AlarmPopupOnX, AboveEveryWindowOfTheProgramAndClosedByItsCloseBox) {
  if (!onX()) GTEST_SKIP() << "needs an X screen with a window manager (scripts/x-screen)";
  Plant plant;
  ASSERT_TRUE(plant.ok);
  CMainFrame& frame = plant.frame();
  CYRALumetView& view = plant.view();
  // Boxes answer at once (a refused password, closing the settings) except
  // in the case that shows a real one.
  RecordingMessageService answered;

  using Body = std::function<void(QWidget&)>;
  auto modal = [&](std::function<void()> opener) {
    return [&frame, opener](const Body& body) { whileModal(frame, opener, body); };
  };
  auto toolbar = [&](ToolCommand command) {
    return modal([&frame, command] { frame.action(command)->trigger(); });
  };
  const struct {
    const char* name;
    std::function<void(const Body&)> open;
    std::optional<QPoint> inside = std::nullopt;  // where a click into it does nothing
  } cases[] = {
      {"main-window", [&](const Body& body) { body(frame); },
       QPoint(200, frame.height() - 8)},  // the status bar
      {"second-window",
       [&](const Body& body) {
         CDlgSubView& second = *view.m_pDlgSubView;
         second.show();
         second.raise();
         second.activateWindow();
         ASSERT_TRUE(waitUntil([&] { return above(second, frame); }));
         body(second);
       },
       QPoint(520, 60)},  // the band, right of its buttons
      {"review", toolbar(ToolCommand::Review)},
      {"settings", toolbar(ToolCommand::Set)},
      {"inspection-password", toolbar(ToolCommand::Inspection)},
      {"group-name-over-settings",
       [&](const Body& body) {
         toolbar(ToolCommand::Set)([&](QWidget& settings) {
           auto& set = dynamic_cast<CDlgSet&>(settings);
           set.groupList->setCurrentCell(1, 0);
           modal([&set] { set.OnNMDblclkGroupList(); })(body);
         });
       }},
      {"camera-address", modal([&] {
         view.m_pDlgList->list()->selectRow(0);
         view.m_pDlgList->OnNMDblclkCameraList();
       })},
      {"one-roi-of-the-setup-window",
       [&](const Body& body) {
         CDlgLiveSet& setup = *view.m_pDlgLiveSet[0];
         view.m_bSetupInUse[0] = 1;
         view.openSetupWindow(0, 0, 0);
         ASSERT_TRUE(waitUntil([&] { return stackIndex(setup) >= 0; }));
         modal([&setup] {
           setup.roiList()->setCurrentCell(0, 0);
           emit setup.roiList()->cellDoubleClicked(0, 0);
         })(body);
         setup.close();
       }},
      {"message-box", modal([&answered] {
         QtMessageService boxes;
         setMessageService(&boxes);
         messageBox(QStringLiteral("Look here first"));
         setMessageService(&answered);
       })},
  };

  int camera = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgPopUp& popup = plant.popup(camera);
    CDlgLive& unit = *view.m_pLive[camera];
    c.open([&](QWidget& open) {
      QWidget* typingInto = QApplication::focusWidget();
      // As the unit's tick raises it.
      unit.m_bPopupShown = 1;
      popup.Raise(camera, 0, 91.5f, 1);
      EXPECT_TRUE(waitUntil([&] { return above(popup, open) && above(popup, frame); }));
      // The operator clicks the open window twice (the second click, with the
      // focus already there, is the one that used to bury the popups): on its
      // title bar, 30 pixels apart so that no double click maximises it, and
      // inside it where nothing answers a click.
      std::vector<QPoint> clicks{freeTitlePoint(open, popup, 0), freeTitlePoint(open, popup, 30)};
      if (c.inside) {
        clicks.push_back(open.mapToGlobal(*c.inside));
        clicks.push_back(open.mapToGlobal(*c.inside + QPoint(30, 0)));
      }
      for (const QPoint& at : clicks) ASSERT_TRUE(clickAt(at));
      pump(200);
      EXPECT_TRUE(above(popup, open));
      EXPECT_TRUE(above(popup, frame));
      // The popup took no keys: typing goes on where it was.
      if (auto* edit = qobject_cast<QLineEdit*>(typingInto); edit && edit->window() == &open) {
        const QString typed = edit->text() + QStringLiteral("x7");
        EXPECT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("x7")}));
        EXPECT_TRUE(waitUntil([&] { return edit->text() == typed; })) << edit->text().toStdString();
      }
      shot(QStringLiteral("popup-over-%1").arg(QLatin1String(c.name)));
      ASSERT_TRUE(clickCloseBox(popup));
      EXPECT_TRUE(waitUntil([&] { return !popup.isVisible(); }));
      EXPECT_EQ(unit.m_bPopupShown, 0);
    });
    camera = (camera + 1) % kCameras;
  }
}

// Six alarms at once: the popups stand over the camera grid, clear of the
// toolbar and the information panel, each on its own place, stacked in the
// cascade's order; raised again by a new alarm, an older one keeps its rank,
// and one that comes back takes its place again.
TEST(PopupPlacesOnX, OverTheGridEachOnItsOwnPlaceStackedInCascadeOrder) {
  if (!onX()) GTEST_SKIP() << "needs an X screen with a window manager (scripts/x-screen)";
  Plant plant;
  ASSERT_TRUE(plant.ok);
  CYRALumetView& view = plant.view();
  view.m_pDlgSubView->hide();
  const QRect grid = globalRect(*view.m_pDlgView);
  const QRect toolbar = globalRect(*plant.frame().toolBar());
  const QRect panel = globalRect(*view.m_pDlgInfo);

  std::vector<CDlgPopUp*> popups;
  for (int k = 0; k < kCameras; ++k) {
    popups.push_back(&plant.popup(k));
    popups.back()->Raise(k, 0, 90.0f + k, 1);
  }
  auto inCascadeOrder = [&] {
    for (int k = 1; k < kCameras; ++k)
      if (!above(*popups[size_t(k)], *popups[size_t(k - 1)])) return false;
    return true;
  };
  ASSERT_TRUE(waitUntil([&] {
    for (CDlgPopUp* p : popups)
      if (stackIndex(*p) < 0) return false;
    return true;
  }));
  EXPECT_TRUE(waitUntil(inCascadeOrder));
  shot(QStringLiteral("six-popups"));

  std::vector<QPoint> corners;
  for (CDlgPopUp* p : popups) {
    ASSERT_TRUE(settled(*p));
    const QRect f = frameRect(*p);
    EXPECT_TRUE(grid.contains(f)) << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
    EXPECT_FALSE(f.intersects(toolbar));
    EXPECT_FALSE(f.intersects(panel));
    for (const QPoint& c : corners) EXPECT_NE(c, f.topLeft());
    // Each title bar lies above every later popup: it stays in sight.
    if (!corners.empty()) {
      EXPECT_GE(f.top() - corners.back().y(), p->geometry().top() - f.top());
    }
    corners.push_back(f.topLeft());
  }

  // The first camera alarms again while its popup is open.
  popups[0]->Raise(0, 1, 99.0f, 2);
  pump(300);
  EXPECT_TRUE(waitUntil(inCascadeOrder));

  // The third is closed with its close box and comes back.
  ASSERT_TRUE(clickCloseBox(*popups[2]));
  ASSERT_TRUE(waitUntil([&] { return !popups[2]->isVisible(); }));
  popups[2]->Raise(2, 0, 93.0f, 1);
  ASSERT_TRUE(waitUntil([&] { return stackIndex(*popups[2]) >= 0; }));
  ASSERT_TRUE(settled(*popups[2]));
  EXPECT_EQ(frameRect(*popups[2]).topLeft(), corners[2]);
  EXPECT_TRUE(waitUntil(inCascadeOrder));

  // A click into the main window leaves them all above it.
  ASSERT_TRUE(clickAt(plant.frame().mapToGlobal(QPoint(300, 400))));
  pump(300);
  for (CDlgPopUp* p : popups) EXPECT_TRUE(above(*p, plant.frame()));
  shot(QStringLiteral("six-popups-after-click"));
}

// Unlinked from the toolbar or from the camera address dialog, a camera's
// cells in both grids show no picture, no "Rec" and a dark title at once, and
// stay so; Link brings the pictures back.
TEST(UnlinkedCellsOnX, ShowNoPictureInEitherGridUntilLinkedAgain) {
  if (!onX()) GTEST_SKIP() << "needs an X screen with a window manager (scripts/x-screen)";
  Plant plant;
  ASSERT_TRUE(plant.ok);
  CYRALumetView& view = plant.view();
  CDlgView& grid = *view.m_pDlgView;
  CDlgSubView& second = *view.m_pDlgSubView;
  ASSERT_TRUE(waitUntil([&] { return second.isVisible() && stackIndex(second) >= 0; }));
  // The second window beside the main grid's cells, so both show on screen.
  second.move(0, 0);
  second.resize(600, 700);
  ASSERT_TRUE(waitUntil([&] { return plant.allConnected(); }, 10000));

  auto cellsLit = [&](int camera) {
    const CDlgLive& unit = *view.m_pLive[camera];
    return litShare(cellPicture(grid, unit.m_nMainCell)) > 0.5 &&
           litShare(cellPicture(second, unit.m_nSubCell)) > 0.5;
  };
  auto cellsDark = [&](int camera) {
    const CDlgLive& unit = *view.m_pLive[camera];
    return litShare(cellPicture(grid, unit.m_nMainCell)) == 0.0 &&
           litShare(cellPicture(second, unit.m_nSubCell)) == 0.0 &&
           grid.titlePanel(unit.m_nMainCell)->backColor() == kDark &&
           grid.indicatorPanel(unit.m_nMainCell)->backColor() == kDark &&
           second.titlePanel(unit.m_nSubCell)->backColor() == kDark &&
           second.indicatorPanel(unit.m_nSubCell)->backColor() == kDark;
  };
  for (int k = 0; k < kCameras; ++k) ASSERT_TRUE(waitUntil([&] { return cellsLit(k); })) << k;
  shot(QStringLiteral("linked"));

  plant.frame().action(ToolCommand::Unlink)->trigger();
  for (int k = 0; k < kCameras; ++k) EXPECT_TRUE(waitUntil([&] { return cellsDark(k); }, 500)) << k;
  pump(1000);  // ticks go on: nothing comes back by itself
  for (int k = 0; k < kCameras; ++k) EXPECT_TRUE(cellsDark(k)) << k;
  shot(QStringLiteral("unlinked"));

  plant.frame().action(ToolCommand::Link)->trigger();
  for (int k = 0; k < kCameras; ++k)
    EXPECT_TRUE(waitUntil([&] { return cellsLit(k); }, 10000)) << k;

  // The address dialog's Unlink, clicked, for the second camera only.
  whileModal(
      plant.frame(),
      [&] {
        view.m_pDlgList->list()->selectRow(1);
        view.m_pDlgList->OnNMDblclkCameraList();
      },
      [&](QWidget& dialog) {
        QPushButton* unlink = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
          if (b->text() == QStringLiteral("Unlink")) unlink = b;
        ASSERT_NE(unlink, nullptr);
        // In front of the second window too, wherever the window manager put it.
        dialog.raise();
        dialog.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return above(dialog, second); }));
        ASSERT_TRUE(clickButton(*unlink));
        EXPECT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
      });
  // The dialog brought the main window forward with it: the second window
  // back in front, to be seen.
  second.raise();
  ASSERT_TRUE(waitUntil([&] { return above(second, plant.frame()); }));
  EXPECT_TRUE(waitUntil([&] { return cellsDark(1); }, 500));
  pump(1000);
  EXPECT_TRUE(cellsDark(1));
  EXPECT_TRUE(cellsLit(0));
  shot(QStringLiteral("address-dialog-unlink"));
}

// A record root freed and filled again and again while alarms are up: every
// notice comes in one window, above the popups (one of them moved over the
// middle of the main window, where the notice comes up, and the last one the
// operator clicked) and above the main window, without taking the keyboard;
// the main window answers real clicks meanwhile. Minimised, the window comes
// back with the next notice; closed with its close box, it opens afresh; its
// button closes it too.
TEST(NoticeOnX, RepeatedNoticesUpdateOneWindowAboveThePopups) {
  if (!onX()) GTEST_SKIP() << "needs an X screen with a window manager (scripts/x-screen)";
  Plant plant;
  ASSERT_TRUE(plant.ok);
  CMainFrame& frame = plant.frame();
  CYRALumetView& view = plant.view();
  view.m_pDlgSubView->hide();
  QtMessageService service;
  MessageService* previous = &messageService();
  setMessageService(&service);

  for (int k = 0; k < kCameras; ++k) plant.popup(k).Raise(k, 0, 90.0f + k, 1);
  for (int k = 0; k < kCameras; ++k) ASSERT_TRUE(settled(plant.popup(k))) << k;
  CDlgPopUp& covering = plant.popup(kCameras - 1);
  covering.move(frame.geometry().center() - QPoint(covering.width(), covering.height()) / 2);
  ASSERT_TRUE(settled(covering));
  ASSERT_TRUE(clickAt(globalRect(covering).center()));
  pump(300);

  NoticeWindow* notices = nullptr;
  auto inSight = [&] {
    notices = service.noticeWindow();
    if (!notices || !notices->isVisible() || notices->isMinimized() || stackIndex(*notices) < 0)
      return false;
    for (int k = 0; k < kCameras; ++k)
      if (!above(*notices, plant.popup(k))) return false;
    return above(*notices, frame);
  };
  auto windowsShown = [] {
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (dynamic_cast<NoticeWindow*>(w) || qobject_cast<QMessageBox*>(w)))
        ++shown;
    return shown;
  };
  AlarmOutputs& outputs = *view.m_pAlarmOutputs;
  const QString folder = QStringLiteral("/rec/20261218/CAM%1/EVENT");
  const ToolCommand layouts[] = {ToolCommand::View4, ToolCommand::View9};
  WId window = 0;
  for (int cycle = 1; cycle <= 4; ++cycle) {
    SCOPED_TRACE(cycle);
    QWidget* working = QApplication::activeWindow();
    outputs.RecordingsFailing(folder.arg(cycle));
    ASSERT_TRUE(waitUntil(inSight));
    ASSERT_TRUE(settled(*notices));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(frameRect(*notices)));
    if (window == 0) window = notices->winId();
    EXPECT_EQ(notices->winId(), window);
    EXPECT_EQ(windowsShown(), 1);
    ASSERT_EQ(notices->rowCount(), 1);
    EXPECT_EQ(notices->rowText(0), ViewAlarmOutputs::recordingsFailingText(1, folder.arg(cycle)));
    EXPECT_EQ(notices->rowFailures(0), cycle);
    EXPECT_EQ(QApplication::activeWindow(), working);  // the keyboard stayed where it was
    shot(QStringLiteral("notice-%1").arg(cycle));

    // The main window answers: a layout button of its toolbar, clicked.
    const ToolCommand layout = layouts[cycle % 2];
    ASSERT_TRUE(clickButton(*frame.toolBar()->widgetForAction(frame.action(layout))));
    EXPECT_TRUE(waitUntil(
        [&] { return view.m_pDlgView->layoutCode() == kToolCommands[size_t(layout)].layoutCode; }));

    outputs.RecordingsResumed();
    EXPECT_TRUE(waitUntil(
        [&] { return notices->rowText(0) == ViewAlarmOutputs::recordingsResumedText(1); }));
    EXPECT_TRUE(waitUntil(inSight));
    EXPECT_EQ(windowsShown(), 1);
    EXPECT_EQ(notices->rowFailures(0), cycle);

    if (cycle == 2) {  // the next notice brings it back
      ASSERT_TRUE(xdotool({QStringLiteral("windowminimize"), QString::number(notices->winId())}));
      ASSERT_TRUE(waitUntil([&] { return notices->isMinimized(); }));
    }
  }

  ASSERT_TRUE(clickCloseBox(*notices));
  ASSERT_TRUE(waitUntil([&] { return !notices->isVisible(); }));
  outputs.RecordingsFailing(folder.arg(9));
  ASSERT_TRUE(waitUntil(inSight));
  EXPECT_EQ(notices->rowFailures(0), 1);
  shot(QStringLiteral("notice-after-closing"));
  // Its button answers the mouse, though the window never takes the keyboard.
  ASSERT_TRUE(clickButton(*notices->findChild<QPushButton*>()));
  EXPECT_TRUE(waitUntil([&] { return !notices->isVisible(); }));
  notices->close();
  setMessageService(previous);
}

// A message box with a long title under a short text, shown through the
// service and framed by the window manager: the title bar shows the whole
// title, drawn exactly as on a window wide enough for any title (a cut title
// ends early, in an ellipsis). With YRALUMET_X_SHOTS set its picture is left
// there as message-box.png.
TEST(QtMessageServiceOnX, LongCaptionIsFramedWhole) {
  if (!onX()) GTEST_SKIP() << "needs an X screen with a window manager (scripts/x-screen)";
  const QString caption = QStringLiteral("카메라 데이터를 불러 오기 전에 확인해 주십시오");
  QtMessageService service;
  QImage boxTitle;
  QRect frame, screen;
  QTimer::singleShot(0, [&] {
    QWidget* box = nullptr;
    const bool up = waitUntil([&] {
      box = QApplication::activeModalWidget();
      return box && box->isActiveWindow();
    });
    if (!up || !settled(*box)) {
      if (box) box->close();
      return;
    }
    frame = frameRect(*box);
    screen = box->screen()->availableGeometry();
    shot(QStringLiteral("message-box"));
    boxTitle = drawnTitle(*box);
    box->close();
  });
  service.show(QStringLiteral("계속 진행할까요?"), caption, MsgButtons::OkCancel,
               MsgIcon::Question);
  ASSERT_FALSE(frame.isEmpty());
  EXPECT_TRUE(screen.contains(frame));
  ASSERT_FALSE(boxTitle.isNull());

  // The same title on a wide window, active as the box was.
  QWidget wide;
  wide.setWindowTitle(caption);
  wide.setGeometry(20, 100, screen.width() - 60, 120);
  wide.show();
  ASSERT_TRUE(settled(wide));
  wide.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return wide.isActiveWindow(); }));
  pump(200);
  const QImage wholeTitle = drawnTitle(wide);
  ASSERT_FALSE(wholeTitle.isNull());
  EXPECT_GT(wholeTitle.width(), 200);
  EXPECT_EQ(boxTitle.width(), wholeTitle.width());
  EXPECT_TRUE(boxTitle == wholeTitle) << "the box's title is drawn otherwise than in full";
}
