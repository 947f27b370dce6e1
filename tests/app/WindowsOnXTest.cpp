// The windows on a real X screen, framed, placed and stacked by a real window
// manager: the alarm popups over the main and second windows, every dialog
// and question box of the program reachable over the popups and answered
// with real clicks and keys, one dialog at a time, the popups' places over
// the camera grid with every title in sight, a minimised popup brought back
// by its alarm, the cells of unlinked cameras, the notice window over the
// popups, and a message box's title as the window manager draws it. The
// offscreen platform has neither an X server nor a window manager, so these
// suites (named *OnX) run only under scripts/x-screen (Xvfb at 1280 x 800),
// which the test run uses once under each of openbox, xfwm4, metacity and
// fluxbox; a failure names the manager it came under. With YRALUMET_X_SHOTS
// set to a folder a picture of the screen at each step lands there
// (scripts/x-window-check).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "../camera/UnitFixtures.h"
#include "OnX.h"
#include "ViewFixture.h"
#include "XScreen.h"
#include "app/CDlgGroupName.h"
#include "app/CDlgIPSet.h"
#include "app/CDlgInfo.h"
#include "app/CDlgSet.h"
#include "app/NoticeWindow.h"
#include "app/QtMessageService.h"
#include "app/ViewAlarmOutputs.h"
#include "camera/CDlgLive.h"
#include "monitor/CDlgInspectPW.h"
#include "monitor/CDlgList.h"
#include "monitor/CDlgLiveSet.h"
#include "monitor/CDlgPopUp.h"
#include "monitor/CDlgSubView.h"
#include "monitor/CDlgTemp.h"
#include "monitor/CDlgView.h"
#include "monitor/PopupPlacement.h"
#include "monitor/RoiEditGeometry.h"
#include "platform/IniFile.h"
#include "review/CDlgReview.h"
#include "widgets/CSSPNCtrl.h"
#include "widgets/WindowOrder.h"

using testsupport::pump;
using testsupport::waitUntil;
using namespace xscreen;

namespace {

constexpr int kCameras = 6;
constexpr std::uint32_t kDark = 0x404040;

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

// The operator turns to `w` through the window manager (xfwm4 and fluxbox
// refuse the program's own request while another of its windows has the
// keyboard): the keyboard is its, for the window manager and for the
// program alike.
bool workIn(QWidget& w) {
  return activateByWindowManager(w) &&
         waitUntil([&] { return hasKeyboard(w) && w.isActiveWindow(); });
}

// A real double-click on the first row of a list.
bool doubleClickFirstRow(const QTableWidget& list) {
  const QPoint at = list.viewport()->mapToGlobal(list.visualItemRect(list.item(0, 0)).center());
  EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(at)) << at.x() << "," << at.y();
  return doubleClickAt(at);
}

QPushButton* buttonOf(const QWidget& window, const QString& text) {
  for (QPushButton* b : window.findChildren<QPushButton*>())
    if (b->text() == text && b->isVisible()) return b;
  return nullptr;
}

// The main window on six stand-in cameras of 160 x 120 that it links at
// start-up, with the second window and nine cells in each grid. `roi` is
// the ROI settings file, `more` more main settings.
struct Plant {
  explicit Plant(const QByteArray& more = {}, const QByteArray& roi = {}) {
    // As the program runs: no display name set, so titles read as they are
    // made (a suite before this one may have set one).
    QGuiApplication::setApplicationDisplayName(QString());
    ok = cameras.make(QList<SimCameraType>(kCameras, SimCameraType::T160x120), 15);
    if (!ok) return;
    QByteArray ini =
        ViewFixture::baseSettings() + "AUTOLINK=1\nSUBOPEN=1\n" + more + "[ETC]\nVIEW=3\n";
    for (int k = 0; k < kCameras; ++k)
      ini += "[CAM" + QByteArray::number(k) +
             "]\nIP=127.0.0.2\nPORT=" + QByteArray::number(cameras.basePort + k) +
             "\nTYPE=160\nPOS=Line " + QByteArray::number(k + 1) + "\n" +
             (roi.isEmpty() || k > 0 ? QByteArray() : QByteArray("ROICNT=1\n"));
    framed = std::make_unique<FramedView>(ini);
    if (!roi.isEmpty()) framed->home.write(QStringLiteral("YRALumetRoi.ini"), roi);
    ok = framed->start() && waitUntil([this] { return stackIndex(frame()) >= 0; });
  }
  ~Plant() {
    if (!framed) return;
    for (CDlgLive* unit : view().m_pLive)
      if (unit && unit->m_pPopup) popup(unit->m_nCamIndex).hide();
    framed->frame.close();
  }

  CMainFrame& frame() { return framed->frame; }
  CYRALumetView& view() { return *framed->view; }
  CDlgSubView& second() { return *view().m_pDlgSubView; }
  CDlgPopUp& popup(int camera) {
    return *dynamic_cast<CDlgPopUp*>(view().m_pLive[camera]->m_pPopup.get());
  }
  std::vector<CDlgPopUp*> shownPopups() {
    std::vector<CDlgPopUp*> shown;
    for (CDlgLive* unit : view().m_pLive)
      if (unit && unit->m_pPopup && popup(unit->m_nCamIndex).isVisible())
        shown.push_back(&popup(unit->m_nCamIndex));
    return shown;
  }
  // As the unit's tick raises it.
  CDlgPopUp& alarm(int camera, float temperature = 91.5f) {
    view().m_pLive[camera]->m_bPopupShown = 1;
    popup(camera).Raise(camera, 0, temperature, 1);
    return popup(camera);
  }
  bool allConnected() {
    for (int k = 0; k < kCameras; ++k)
      if (!view().m_pLive[k]->m_bConnected) return false;
    return true;
  }
  // Set-up window 0 for camera 1, opened from the main grid and placed at
  // `at`, on the screen and ready for the mouse.
  CDlgLiveSet& openSetup(QPoint at) {
    CDlgLiveSet& setup = *view().m_pDlgLiveSet[0];
    view().m_bSetupInUse[0] = 1;
    view().openSetupWindow(0, 0, 0);
    setup.move(at);
    EXPECT_TRUE(waitUntil([&] { return stackIndex(setup) >= 0 && settled(setup); }));
    pump(1000);  // the editor takes the mouse after the first redraws
    return setup;
  }
  // The second window where the operator had it, shown.
  CDlgSubView& showSecond(QRect where = QRect(0, 0, 600, 700)) {
    second().show();
    second().setGeometry(where);
    second().raise();
    return second();
  }

  unittest::StandIns cameras;
  std::unique_ptr<FramedView> framed;
  bool ok = false;
};

// Twenty cameras alarming, their popups up; once started, alarms come and go
// as on a busy plant: every second one camera alarms anew, in turn (a popup
// that is up takes the new alarm's texts, one that is not comes back), and
// every third second one popup is closed as its close box closes it.
constexpr int kAlarming = 20;

class AlarmsComeAndGo {
 public:
  explicit AlarmsComeAndGo(Plant& plant) : plant_(plant) {
    for (int k = 0; k < kAlarming; ++k) plant_.alarm(k, 80.0f + k);
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, [this] { next(); });
  }
  // Whether every popup is on the screen, settled.
  bool allUp() {
    for (int k = 0; k < kAlarming; ++k)
      if (!waitUntil([&] { return stackIndex(plant_.popup(k)) >= 0; }) || !settled(plant_.popup(k)))
        return false;
    return true;
  }
  void start() { timer_.start(); }
  // The popups that were up at `mark()` and have stayed up since.
  std::vector<CDlgPopUp*> upSinceMark() {
    std::vector<CDlgPopUp*> up;
    for (int k = 0; k < kAlarming; ++k)
      if (upAtMark_[size_t(k)] && !closedSinceMark_[size_t(k)] && plant_.popup(k).isVisible())
        up.push_back(&plant_.popup(k));
    return up;
  }
  void mark() {
    closedSinceMark_.fill(false);
    for (int k = 0; k < kAlarming; ++k) upAtMark_[size_t(k)] = plant_.popup(k).isVisible();
  }
  int alarms() const { return tick_; }

 private:
  void next() {
    const int camera = tick_ % kAlarming;
    if (tick_ % 3 == 2) {
      const int closing = (camera + 7) % kAlarming;
      plant_.popup(closing).close();
      closedSinceMark_[size_t(closing)] = true;
    }
    plant_.alarm(camera, 80.0f + float(tick_ % 50));
    ++tick_;
  }

  Plant& plant_;
  QTimer timer_;
  int tick_ = 0;
  std::array<bool, kAlarming> closedSinceMark_{};
  std::array<bool, kAlarming> upAtMark_{};
};

// Whether `window` stands above every shown popup that overlaps it.
bool aboveThePopups(const QWidget& window, const std::vector<CDlgPopUp*>& popups) {
  for (const CDlgPopUp* p : popups)
    if (frameRect(*p).intersects(frameRect(window)) && !above(window, *p)) return false;
  return true;
}

// Runs `opener`, which opens a modal window and returns once it is closed;
// while it is open (on the screen, above the main window) `body` runs with
// it, and then the window is closed if it is still open.
// Longer than the delay of a window manager's auto-raise.
constexpr int kAutoRaiseMs = 400;

void whileModal(CMainFrame& frame, const std::function<void()>& opener,
                const std::function<void(QWidget&)>& body) {
  QWidget* before = runningDialog();
  bool ran = false;
  QTimer::singleShot(0, [&] {
    QPointer<QWidget> modal;
    const bool open = waitUntil([&] {
      modal = runningDialog();
      return modal && modal != before && above(*modal, frame);
    });
    EXPECT_TRUE(open) << "the window did not open over the main window";
    if (!open) {
      if (modal && modal != before) modal->close();
      return;
    }
    // Settled, with the keyboard the window takes as it opens: Qt asks for
    // the keyboard once it sees the window mapped, which can come after a
    // quick command of the body's and would take the keyboard back from it.
    waitUntil([&] { return !modal || (settled(*modal) && hasKeyboard(*modal)); });
    // Some managers raise a window a while after it took the keyboard
    // (fluxbox's auto-raise, 250 ms by default), over what came meanwhile.
    pump(kAutoRaiseMs);
    if (!modal) return;
    ran = true;
    body(*modal);
    if (modal && modal->isVisible()) modal->close();
  });
  opener();
  EXPECT_TRUE(ran);
}

// The cases' defaults. Named functions, not lambdas: clang 14 gives lambdas
// in the default member initialisers of two local classes one mangled name.
bool yes() { return true; }
QWidget* nowhere() { return nullptr; }
void nothing(QWidget&) {}
void closeWithItsBox(QWidget& open) { ASSERT_TRUE(clickCloseBox(open)); }

// A suite on the plant, started afresh for each test with the suite's
// settings.
class PlantOnX : public OnX {
 protected:
  // More main settings and the ROI settings file.
  virtual QByteArray moreSettings() const { return {}; }
  virtual QByteArray roiSettings() const { return {}; }

  void SetUp() override {
    OnX::SetUp();
    if (IsSkipped()) return;
    plant = std::make_unique<Plant>(moreSettings(), roiSettings());
    ASSERT_TRUE(plant->ok);
  }
  void TearDown() override { plant.reset(); }

  std::unique_ptr<Plant> plant;
};

using AlarmPopupOnX = PlantOnX;
using PopupPlacesOnX = PlantOnX;
using UnlinkedCellsOnX = PlantOnX;
using NoticeOnX = PlantOnX;
using SecondWindowOnX = PlantOnX;
using QtMessageServiceOnX = OnX;

// SHIFT and DELAY other than what the operator types in (7 and 2), so that
// each change is seen reaching the file.
class OneDialogOnX : public PlantOnX {
 protected:
  QByteArray moreSettings() const override { return "SHIFT=5\nDELAY=0\n"; }
};

// Camera 1 alarms for as long as it runs (its whole picture above 20 °C),
// and a closed popup comes back after one second.
class LastingAlarmOnX : public PlantOnX {
 protected:
  QByteArray moreSettings() const override { return "REALARM=1\n"; }
  QByteArray roiSettings() const override {
    return "[CAM0]\nENABLE_0=1\nMODE_0=0\nLV1_0=20.0\nLV2_0=500.0\nSX_0=0\nSY_0=0\n"
           "EX_0=159\nEY_0=119\n";
  }
};

}  // namespace

// Whatever window of the program is open when an alarm fires, the popup
// comes out above it. Over the main and second windows it stays above
// whatever the operator clicks there. A dialog or question box opens above
// the popups already up, comes above them again when the operator clicks a
// part of it in sight, keeps the keyboard when the window it blocks is
// clicked, answers a real click or key, and gives the keyboard back to the
// window the operator worked in, not to the popup. The popup closes with a
// click on its close box all along.
TEST_F(AlarmPopupOnX, AboveTheWindowsEveryDialogReachableOverIt) {
  CMainFrame& frame = plant->frame();
  CYRALumetView& view = plant->view();
  CDlgSubView& second = plant->showSecond(QRect(0, 420, 560, 360));
  // Boxes answer at once (a refused password) except in the cases that show
  // a real one.
  RecordingMessageService answered;
  QtMessageService boxes;
  view.AccessLevel = 1;  // the set-up window's editing

  // Popups already up: a lane of them where the dialogs open over the grid.
  for (int camera = kCameras; camera < kCameras + 10; ++camera) plant->alarm(camera, 80.0f);
  ASSERT_TRUE(waitUntil([&] {
    for (CDlgPopUp* p : plant->shownPopups())
      if (!p->windowHandle() || !p->windowHandle()->isExposed()) return false;
    return true;
  }));

  using Body = std::function<void(QWidget&)>;
  auto modal = [&](std::function<void()> opener) {
    return [&frame, opener](const Body& body) { whileModal(frame, opener, body); };
  };
  auto toolbar = [&](ToolCommand command) {
    return modal([&frame, command] { frame.action(command)->trigger(); });
  };
  // A box of the program, shown as the operator sees it.
  auto box = [&](std::function<void()> asking) {
    return modal([&boxes, &answered, asking] {
      setMessageService(&boxes);
      asking();
      setMessageService(&answered);
    });
  };
  // The dialog a nested one opened over.
  QPointer<QWidget> outer;
  auto clickOn = [](const QString& text) {
    return [text](QWidget& open) {
      QPushButton* button = buttonOf(open, text);
      ASSERT_NE(button, nullptr) << text.toStdString();
      ASSERT_TRUE(clickButton(*button));
    };
  };
  auto key = [](const QString& name) { return [name](QWidget&) { ASSERT_TRUE(pressKey(name)); }; };
  auto closeBox = [](QWidget& open) { ASSERT_TRUE(clickCloseBox(open)); };

  CDlgLiveSet& setup = *view.m_pDlgLiveSet[0];
  int roisBefore = 0;

  enum Kind { Window, Dialog };
  const struct {
    const char* name;
    Kind kind;
    std::function<void(const Body&)> open;
    std::optional<QPoint> inside = std::nullopt;  // windows: where a click does nothing
    // Windows: whether the popups stay in front of it when it is clicked
    // (the main window), or it comes in front of them (the second window,
    // which belongs to the main window as they do).
    bool belowThePopups = true;
    std::function<void(QWidget&)> answer = {};  // dialogs: a real click or key
    std::function<bool()> answered = yes;       // seen once all is closed
    // Where the keyboard goes back when the dialog closes: the dialog it
    // opened over, which stays open (none: null), and the window the
    // operator works in once everything is closed (none: not a dialog's
    // business, the set-up window closing last).
    std::function<QWidget*()> backTo = nowhere;
    QWidget* finallyIn = nullptr;
    QWidget* blocked = nullptr;  // a window the dialog blocks
  } cases[] = {
      {.name = "main-window",
       .kind = Window,
       .open = [&](const Body& body) { body(frame); },
       .inside = QPoint(200, frame.height() - 8)},  // the status bar
      {.name = "second-window",
       .kind = Window,
       .open =
           [&](const Body& body) {
             second.raise();
             second.activateWindow();
             ASSERT_TRUE(waitUntil([&] { return above(second, frame); }));
             body(second);
           },
       .inside = QPoint(520, 60),  // the band, right of its buttons
       .belowThePopups = false},
      {.name = "inspection-password",
       .kind = Dialog,
       .open = toolbar(ToolCommand::Inspection),
       .answer =
           [](QWidget& open) {
             auto& prompt = dynamic_cast<CDlgInspectPW&>(open);
             ASSERT_TRUE(typeText(QStringLiteral("x7")));
             EXPECT_TRUE(waitUntil([&] { return prompt.passwordEdit()->text() == "x7"; }))
                 << prompt.passwordEdit()->text().toStdString();
             ASSERT_TRUE(pressKey(QStringLiteral("Return")));
           },
       .answered =
           [&] { return !answered.shown.empty() && answered.shown.back().text == "PW Error!"; },
       .finallyIn = &frame,
       .blocked = &frame},
      {.name = "settings",
       .kind = Dialog,
       .open = toolbar(ToolCommand::Set),
       .answer = clickOn(QStringLiteral("Apply")),
       .finallyIn = &frame,
       .blocked = &frame},
      {.name = "group-name-over-settings",
       .kind = Dialog,
       .open =
           [&](const Body& body) {
             toolbar(ToolCommand::Set)([&](QWidget& settings) {
               outer = &settings;
               auto& set = dynamic_cast<CDlgSet&>(settings);
               set.groupList->setCurrentCell(1, 0);
               modal([&set] { set.OnNMDblclkGroupList(); })(body);
             });
           },
       .answer =
           [&](QWidget& open) {
             auto& dialog = dynamic_cast<CDlgGroupName&>(open);
             dialog.nameEdit()->clear();
             ASSERT_TRUE(typeText(QStringLiteral("Hall7")));
             EXPECT_TRUE(waitUntil([&] { return dialog.nameEdit()->text() == "Hall7"; }));
             clickOn(QStringLiteral("확인"))(open);
           },
       .answered = [&] { return view.m_strGroupName[2] == QStringLiteral("Hall7"); },
       .backTo = [&] { return outer.data(); },
       .finallyIn = &frame,
       .blocked = &frame},
      {.name = "camera-address",
       .kind = Dialog,
       .open = modal([&] {
         view.m_pDlgList->list()->selectRow(0);
         view.m_pDlgList->OnNMDblclkCameraList();
       }),
       .answer = closeBox,
       .finallyIn = &frame,
       .blocked = &frame},
      {.name = "one-roi-of-the-setup-window",
       .kind = Dialog,
       .open =
           [&](const Body& body) {
             plant->openSetup(QPoint(60, 60));
             EXPECT_TRUE(workIn(setup));
             modal([&] {
               setup.roiList()->setCurrentCell(0, 0);
               emit setup.roiList()->cellDoubleClicked(0, 0);
             })(body);
           },
       .answer = closeBox,
       .backTo = [&] { return &setup; },
       .blocked = &setup},
      {.name = "roi-question-of-the-setup-window",
       .kind = Dialog,
       .open =
           [&](const Body& body) {
             roisBefore = view.m_pLive[0]->m_nRoiCnt;
             // The operator draws in the set-up window.
             ASSERT_TRUE(workIn(setup));
             box([&] {
               // An ROI drawn on the picture asks whether to keep it.
               const QPoint from(RoiEditGeometry::kOriginX + 20, RoiEditGeometry::kOriginY + 20);
               setup.OnLButtonDown(0, from);
               setup.OnMouseMove(CDlgLiveSet::kMkLButton, from + QPoint(80, 60));
               setup.OnLButtonUp(0, from + QPoint(80, 60));
             })(body);
             setup.close();
           },
       .answer = key(QStringLiteral("Escape")),
       .answered = [&] { return view.m_pLive[0]->m_nRoiCnt == roisBefore; },
       .backTo = [&] { return &setup; },
       .blocked = &setup},
      {.name = "reload-question",
       .kind = Dialog,
       .open = box([&] { view.m_pDlgList->OnBnClickedReload(); }),
       .answer = clickOn(QStringLiteral("Cancel")),
       .answered = [&] { return plant->allConnected(); },
       .finallyIn = &frame,
       .blocked = &frame},
      {.name = "settings-apply-with-a-short-repeat",
       .kind = Dialog,
       .open =
           [&](const Body& body) {
             toolbar(ToolCommand::Set)([&](QWidget& settings) {
               auto& set = dynamic_cast<CDlgSet&>(settings);
               set.realarm->setText(QStringLiteral("5"));
               box([&set] { set.OnBnClickedApply(); })(body);
             });
           },
       .answer = key(QStringLiteral("Return")),
       .answered = [&] { return view.m_nRealarm == 60; },
       .finallyIn = &frame,
       .blocked = &frame},
      {.name = "review-report",
       .kind = Dialog,
       .open =
           [&](const Body& body) {
             toolbar(ToolCommand::Review)([&](QWidget& review) {
               outer = &review;
               box([&review] { dynamic_cast<CDlgReview&>(review).OnBnClickedReport(); })(body);
             });
           },
       .answer = key(QStringLiteral("Return")),
       .backTo = [&] { return outer.data(); },
       .finallyIn = &frame,
       .blocked = &frame},
      {.name = "message-box",
       .kind = Dialog,
       .open = box([] { messageBox(QStringLiteral("Look here first")); }),
       .answer = clickOn(QStringLiteral("OK")),
       .finallyIn = &frame,
       .blocked = &frame},
  };

  int camera = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgPopUp& popup = plant->popup(camera);
    CDlgLive& unit = *view.m_pLive[camera];
    // The operator works in the main window.
    ASSERT_TRUE(workIn(frame));
    c.open([&](QWidget& open) {
      QWidget* typingInto = QApplication::focusWidget();
      if (c.kind == Dialog) {
        // It opened above the popups that were up.
        EXPECT_TRUE(waitUntil([&] { return aboveThePopups(open, plant->shownPopups()); }));
      }
      // A new alarm comes out above it.
      plant->alarm(camera);
      EXPECT_TRUE(waitUntil([&] { return above(popup, open) && above(popup, frame); }));
      if (c.kind == Window) {
        // The operator clicks the window twice (the second click, with the
        // focus already there, is the one that used to bury the popups): on
        // its title bar, 30 pixels apart so that no double click maximises
        // it, and inside it where nothing answers a click.
        const std::optional<QPoint> at = pointInSight(open);
        ASSERT_TRUE(at);
        std::vector<QPoint> clicks{*at, *at + QPoint(30, 0)};
        clicks.push_back(open.mapToGlobal(*c.inside));
        clicks.push_back(open.mapToGlobal(*c.inside + QPoint(30, 0)));
        for (const QPoint& p : clicks) ASSERT_TRUE(clickAt(p));
        pump(200);
        EXPECT_EQ(above(popup, open), c.belowThePopups);
        EXPECT_TRUE(above(popup, frame));
        EXPECT_TRUE(open.windowHandle() == frame.windowHandle() || above(open, frame));
        shot(QStringLiteral("popup-over-%1").arg(QLatin1String(c.name)));
      } else {
        // A click on a part of it in sight brings it above every popup.
        const std::optional<QPoint> at = pointInSight(open);
        ASSERT_TRUE(at);
        ASSERT_TRUE(clickAt(*at));
        EXPECT_TRUE(waitUntil([&] { return aboveThePopups(open, plant->shownPopups()); }));
        EXPECT_TRUE(waitUntil([&] { return hasKeyboard(open); }));
        shot(QStringLiteral("clicked-over-the-popups-%1").arg(QLatin1String(c.name)));
        // The operator clicks the window the dialog blocks: the keys still
        // go to the dialog.
        if (QWidget* blocked = c.blocked) {
          const std::optional<QPoint> there = pointInSight(*blocked);
          ASSERT_TRUE(there);
          ASSERT_TRUE(clickAt(*there));
          pump(300);
          EXPECT_TRUE(waitUntil([&] { return hasKeyboard(open); }));
        }
        QWidget* backTo = c.backTo();
        QPointer<QWidget> dialog(&open);
        c.answer(open);
        EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
        if (backTo) {
          EXPECT_TRUE(waitUntil([&] { return hasKeyboard(*backTo); }))
              << keyboardWindow().toStdString();
        }
      }
      // The popup took no keys: typing goes on where it was.
      if (auto* edit = qobject_cast<QLineEdit*>(typingInto);
          c.kind == Window && edit && edit->window() == &open) {
        const QString typed = edit->text() + QStringLiteral("x7");
        EXPECT_TRUE(typeText(QStringLiteral("x7")));
        EXPECT_TRUE(waitUntil([&] { return edit->text() == typed; })) << edit->text().toStdString();
      }
    });
    if (c.kind == Dialog) {
      EXPECT_TRUE(c.answered());
      // The keyboard is back where the operator worked, not on the popup that
      // came meanwhile.
      if (c.finallyIn) {
        EXPECT_TRUE(waitUntil([&] { return hasKeyboard(*c.finallyIn); }))
            << keyboardWindow().toStdString();
        EXPECT_FALSE(hasKeyboard(popup));
      }
    }
    // fluxbox raises the window it gave the keyboard back to a while later
    // (its auto-raise), over the popup where they overlap; the operator
    // brings the popup up again.
    pump(kAutoRaiseMs);
    if (!pointInSight(popup)) {
      EXPECT_EQ(windowManager(), QStringLiteral("fluxbox"));
      popup.raise();
    }
    ASSERT_TRUE(clickCloseBox(popup));
    EXPECT_TRUE(waitUntil([&] { return !popup.isVisible(); }));
    EXPECT_EQ(unit.m_bPopupShown, 0);
    camera = (camera + 1) % kCameras;
  }
}

namespace {

// The program's dialogs and boxes on the screen.
std::vector<QDialog*> dialogsShown() {
  std::vector<QDialog*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) shown.push_back(d);
  return shown;
}

// While it lives, any dialog that opens besides those on the screen when it
// was made is closed at once and counted: a second dialog would otherwise
// hold the test in its event loop until it closed.
class SecondDialogs {
 public:
  SecondDialogs() : allowed_(dialogsShown()) {
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QDialog* d : dialogsShown()) {
        if (std::find(allowed_.begin(), allowed_.end(), d) != allowed_.end()) continue;
        ++opened_;
        d->reject();
      }
    });
    timer_.start();
  }
  int opened() const { return opened_; }

 private:
  std::vector<QDialog*> allowed_;
  QTimer timer_;
  int opened_ = 0;
};

// A real click into a field, its text replaced by typed keys.
void typeInto(QLineEdit& field, const QString& text) {
  ASSERT_TRUE(clickButton(field));
  ASSERT_TRUE(waitUntil([&] { return field.hasFocus(); }));
  ASSERT_TRUE(pressKey(QStringLiteral("ctrl+a")));
  ASSERT_TRUE(typeText(text));
  EXPECT_TRUE(waitUntil([&] { return field.text() == text; })) << field.text().toStdString();
}

}  // namespace

// One dialog of the program at a time. While one runs, the commands of the
// windows that stay usable (the second window's SET, Review and INS and its
// cells' double-click; under a dialog of the second window the toolbar and
// the camera list; a set-up window's ROI list) open nothing: the running
// dialog comes forward with the keyboard and answers on. The operator first brings
// the other window in front of the dialog with a click, as one does to reach
// its buttons. Two changes in the settings, one made before the second
// window's SET was pressed and one after, both reach the file: one Settings
// window held them, so Apply wrote neither from a stale copy.
TEST_F(OneDialogOnX, CommandsOfOtherWindowsBringTheRunningOneForward) {
  CMainFrame& frame = plant->frame();
  CYRALumetView& view = plant->view();
  CDlgSubView& second = plant->showSecond(QRect(0, 330, 640, 440));
  RecordingMessageService answered;
  ASSERT_TRUE(waitUntil([&] { return plant->allConnected(); }, 10000));
  view.AccessLevel = 1;  // the alarm settings open for editing

  using Body = std::function<void(QWidget&)>;
  auto modal = [&](std::function<void()> opener) {
    return [&frame, opener](const Body& body) { whileModal(frame, opener, body); };
  };
  auto toolbar = [&](ToolCommand command) {
    return modal([&frame, command] { frame.action(command)->trigger(); });
  };
  // The second window brought in front of the dialog, which opened over
  // it, as the operator does with the window manager's window list.
  auto turnToSecond = [&] {
    ASSERT_TRUE(activateByWindowManager(second));
    ASSERT_TRUE(waitUntil([&] { return windowsOver(second).empty(); }));
  };
  // A button of the second window, clicked once the window is in front.
  auto secondWindows = [&](const QString& text) {
    return [&, text] {
      turnToSecond();
      QPushButton* button = buttonOf(second, text);
      ASSERT_NE(button, nullptr);
      ASSERT_TRUE(clickButton(*button));
    };
  };
  CDlgLiveSet& setup = *view.m_pDlgLiveSet[0];

  auto settingsKey = [&](const char* key) {
    IniFile ini;
    ini.load(view.m_strIniPath);
    return ini.value(u"SET", QString::fromLatin1(key));
  };

  const struct {
    const char* name;
    std::function<void(const Body&)> open;
    std::function<void()> command;
    std::function<bool()> nothingElse = yes;
    // Done in the dialog before the command, and its answer after it.
    std::function<void(QWidget&)> before = nothing;
    std::function<void(QWidget&)> answer = closeWithItsBox;
    std::function<bool()> afterwards = yes;
  } cases[] = {
      {.name = "settings-then-the-second-windows-set",
       .open = toolbar(ToolCommand::Set),
       .command = secondWindows(QStringLiteral("SET")),
       .before =
           [](QWidget& open) {
             typeInto(*dynamic_cast<CDlgSet&>(open).shift, QStringLiteral("7"));
           },
       .answer =
           [](QWidget& open) {
             auto& set = dynamic_cast<CDlgSet&>(open);
             typeInto(*set.delay, QStringLiteral("2"));
             ASSERT_TRUE(clickButton(*set.apply[0]));
           },
       .afterwards = [&] { return settingsKey("SHIFT") == "7" && settingsKey("DELAY") == "2"; }},
      {.name = "inspection-then-the-second-windows-review",
       .open = toolbar(ToolCommand::Inspection),
       .command = secondWindows(QStringLiteral("Review"))},
      {.name = "review-then-the-second-windows-ins",
       .open = toolbar(ToolCommand::Review),
       .command = secondWindows(QStringLiteral("INS"))},
      {.name = "settings-then-a-cell-of-the-second-window",
       .open = toolbar(ToolCommand::Set),
       .command =
           [&] {
             turnToSecond();
             ASSERT_TRUE(doubleClickAt(cellPicture(second, view.m_pLive[0]->m_nSubCell).center()));
           },
       .nothingElse =
           [&] {
             return !setup.isVisible() && view.m_bSetupInUse[0] == 0 && view.m_bSetupInUse[1] == 0;
           }},
      {.name = "the-second-windows-ins-then-the-toolbars-set",
       .open = modal([&] { second.OnBnClickedIns(); }),
       .command =
           [&] {
             QWidget* set = frame.toolBar()->widgetForAction(frame.action(ToolCommand::Set));
             ASSERT_NE(set, nullptr);
             ASSERT_TRUE(clickButton(*set));
           }},
      {.name = "the-second-windows-ins-then-the-camera-list",
       .open = modal([&] { second.OnBnClickedIns(); }),
       .command = [&] { ASSERT_TRUE(doubleClickFirstRow(*view.m_pDlgList->list())); }},
      {.name = "one-roi-then-the-second-windows-set",
       .open =
           [&](const Body& body) {
             plant->openSetup(QPoint(240, 40));
             modal([&] {
               setup.roiList()->setCurrentCell(0, 0);
               emit setup.roiList()->cellDoubleClicked(0, 0);
             })(body);
             setup.close();
           },
       .command = secondWindows(QStringLiteral("SET")),
       .nothingElse = [&] { return setup.isVisible(); }},
      {.name = "review-then-the-setup-windows-roi-list",
       .open =
           [&](const Body& body) {
             plant->openSetup(QPoint(240, 40));
             toolbar(ToolCommand::Review)(body);
             setup.close();
           },
       .command =
           [&] {
             ASSERT_TRUE(activateByWindowManager(setup));
             ASSERT_TRUE(waitUntil([&] { return windowsOver(setup).empty(); }));
             ASSERT_TRUE(doubleClickFirstRow(*setup.roiList()));
           }},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answered.shown.clear();
    c.open([&](QWidget& open) {
      SecondDialogs others;
      c.before(open);
      c.command();
      pump(500);
      EXPECT_EQ(others.opened(), 0);
      EXPECT_TRUE(c.nothingElse());
      // The running dialog came forward with the keyboard, and still answers.
      EXPECT_TRUE(waitUntil([&] { return hasKeyboard(open) && windowsOver(open).empty(); }))
          << keyboardWindow().toStdString() << " has the keyboard; over it: " << [&] {
               std::string over;
               for (const QWidget* w : windowsOver(open))
                 over += w->windowTitle().toStdString() + "; ";
               return over;
             }();
      shot(QStringLiteral("one-dialog-%1").arg(QLatin1String(c.name)));
      QPointer<QWidget> dialog(&open);
      c.answer(open);
      EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    });
    EXPECT_TRUE(c.afterwards());
    for (CDlgPopUp* p : plant->shownPopups()) p->hide();
  }
}

// A popup's Send Message is no second dialog: while the settings run over
// the main window, a real click on it sends the alarm's text (here: says
// that SMS is not in use) in a box over that popup only, above it, answered
// with a real click; the settings window answers on afterwards.
TEST_F(OneDialogOnX, APopupsSendMessageAnswersBesideTheRunningDialog) {
  CMainFrame& frame = plant->frame();
  QtMessageService boxes;
  MessageService& previous = messageService();
  setMessageService(&boxes);
  bool boxOverPopup = false, settingsAnswered = false;
  QString boxText;
  whileModal(
      frame, [&] { frame.action(ToolCommand::Set)->trigger(); },
      [&](QWidget& settings) {
        CDlgPopUp& popup = plant->alarm(0);
        ASSERT_TRUE(settled(popup));
        ASSERT_TRUE(waitUntil([&] { return windowsOver(popup).empty(); })) << [&] {
          shot(QStringLiteral("send-message-popup-covered"));
          std::string over;
          for (const QWidget* w : windowsOver(popup))
            over += " [" + w->windowTitle().toStdString() + "]";
          return over;
        }();
        // The box runs its own loop inside the click: it is watched and
        // answered from a timer that fires in that loop.
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
          auto* box = qobject_cast<QMessageBox*>(runningDialog());
          if (!box || !box->isVisible()) return;
          watch.stop();
          boxText = box->text();
          boxOverPopup = settled(*box) && box->parentWidget() == &popup && above(*box, popup);
          shot(QStringLiteral("send-message-beside-settings"));
          EXPECT_TRUE(clickButton(*box->button(QMessageBox::Ok)));
        });
        watch.start();
        ASSERT_TRUE(clickButton(*popup.sendButton()));
        EXPECT_TRUE(waitUntil(
            [&] { return !watch.isActive() && !qobject_cast<QMessageBox*>(runningDialog()); }));
        watch.stop();
        // The settings window answers a real click on its close box.
        QPointer<QWidget> open(&settings);
        ASSERT_TRUE(clickCloseBox(settings));
        settingsAnswered = waitUntil([&] { return !open || !open->isVisible(); });
      });
  setMessageService(&previous);
  EXPECT_EQ(boxText, QStringLiteral("문자전송 기능을 사용하지 않습니다"));
  EXPECT_TRUE(boxOverPopup);
  EXPECT_TRUE(settingsAnswered);
}

// Twenty alarms at once: the popups stand over the camera grid, clear of the
// toolbar and the information panel, each on its own place, stacked so that
// no popup covers another's title bar; each title reads whole (as wide on
// the screen as the same title in a window with room to spare) and each
// close box closes its popup with a real click. Raised again by a new
// alarm, an older popup keeps its rank; one that comes back takes its place
// again.
TEST_F(PopupPlacesOnX, TwentyOverTheGridEveryTitleAndCloseBoxInSight) {
  CYRALumetView& view = plant->view();
  view.m_pDlgSubView->hide();
  const QRect area = view.popupArea();
  const QRect toolbar = globalRect(*plant->frame().toolBar());
  const QRect panel = globalRect(*view.m_pDlgInfo);
  const QRect notices = view.noticeArea();
  constexpr int kPopups = 20;  // the least an operator must read at once

  // Every third a delta-T alarm, whose title is the longest.
  std::vector<CDlgPopUp*> popups;
  for (int k = 0; k < kPopups; ++k) {
    view.m_pLive[k]->m_bPopupShown = 1;
    plant->popup(k).Raise(k, k % 20, 90.0f + k, k % 3 == 0 ? 3 : 1);
    popups.push_back(&plant->popup(k));
  }
  ASSERT_TRUE(waitUntil([&] {
    for (CDlgPopUp* p : popups)
      if (stackIndex(*p) < 0) return false;
    return true;
  }));
  for (CDlgPopUp* p : popups) ASSERT_TRUE(settled(*p));
  // No popup stands over the title bar of another.
  auto titlesClear = [&] {
    for (CDlgPopUp* p : popups)
      for (const QWidget* o : windowsOver(*p))
        if (frameRect(*o).intersects(titleBar(*p))) return false;
    return true;
  };
  EXPECT_TRUE(waitUntil(titlesClear));
  shot(QStringLiteral("twenty-popups"));

  std::vector<QPoint> corners;
  for (CDlgPopUp* p : popups) {
    const QRect f = frameRect(*p);
    EXPECT_TRUE(area.contains(f)) << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
    EXPECT_FALSE(f.intersects(toolbar));
    EXPECT_FALSE(f.intersects(panel));
    EXPECT_FALSE(f.intersects(notices));
    for (const QPoint& c : corners) EXPECT_NE(c, f.topLeft());
    corners.push_back(f.topLeft());
  }

  // Each title as wide as in a window with room for it.
  QWidget roomy;
  roomy.setAttribute(Qt::WA_ShowWithoutActivating);
  roomy.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
  roomy.setGeometry(20, 120, 700, 60);
  roomy.show();
  roomy.raise();
  pump(300);  // the window manager draws the titles
  for (CDlgPopUp* p : popups) {
    roomy.setWindowTitle(p->windowTitle());
    pump(150);
    const int whole = titleTextWidth(roomy);
    ASSERT_GT(whole, 0);
    EXPECT_NEAR(titleTextWidth(*p), whole, 2) << p->windowTitle().toStdString();
  }
  roomy.hide();

  // The first camera alarms again while its popup is open: the order holds.
  popups[0]->Raise(0, 1, 99.0f, 2);
  pump(300);
  EXPECT_TRUE(waitUntil(titlesClear));

  // The third is closed with its close box and comes back to its place.
  ASSERT_TRUE(clickCloseBox(*popups[2]));
  ASSERT_TRUE(waitUntil([&] { return !popups[2]->isVisible(); }));
  plant->alarm(2, 93.0f);
  ASSERT_TRUE(waitUntil([&] { return stackIndex(*popups[2]) >= 0; }));
  ASSERT_TRUE(settled(*popups[2]));
  EXPECT_EQ(frameRect(*popups[2]).topLeft(), corners[2]);
  EXPECT_TRUE(waitUntil(titlesClear));

  // A click into the main window leaves them all above it.
  ASSERT_TRUE(clickAt(plant->frame().mapToGlobal(QPoint(300, 400))));
  pump(300);
  for (CDlgPopUp* p : popups) EXPECT_TRUE(above(*p, plant->frame()));

  // Every close box answers a real click, the first popups' (lowest in the
  // stacking) first.
  for (CDlgPopUp* p : popups) {
    ASSERT_TRUE(clickCloseBox(*p));
    EXPECT_TRUE(waitUntil([&] { return !p->isVisible(); })) << p->windowTitle().toStdString();
  }
}

// A popup that the window manager minimises (the operator asked it, through
// a box some managers draw anyway or their window list) is back in sight at
// once, where it stood, without taking the keyboard; its alarm's timing
// never noticed (the unit counted it shown all along, so no repeat and no
// pause of the sound or the SMS count). Minimising the main window with it,
// as some managers do, brings that back too.
TEST_F(LastingAlarmOnX, AMinimisedPopupComesBackAtOnceKeepingItsAlarmsTiming) {
  CMainFrame& frame = plant->frame();
  CDlgPopUp& popup = plant->popup(0);
  CDlgLive& unit = *plant->view().m_pLive[0];
  ASSERT_TRUE(waitUntil([&] { return popup.isVisible() && stackIndex(popup) >= 0; }, 15000));
  ASSERT_TRUE(settled(popup));
  const QPoint stood = frameRect(popup).topLeft();
  ASSERT_TRUE(workIn(frame));

  // Counted shown throughout: sampled every tick while it is minimised and back.
  bool everNotShown = false;
  QTimer sample;
  QObject::connect(&sample, &QTimer::timeout, [&] { everNotShown |= unit.m_bPopupShown == 0; });
  sample.start(20);
  for (QWidget* minimised : {static_cast<QWidget*>(&popup), static_cast<QWidget*>(&frame)}) {
    SCOPED_TRACE(minimised == &frame ? "the main window minimised" : "the popup minimised");
    ASSERT_TRUE(minimiseByWindowManager(*minimised));
    EXPECT_TRUE(waitUntil(
        [&] {
          return !popup.isMinimized() && !frame.isMinimized() &&
                 popup.windowHandle()->isExposed() && stackIndex(popup) >= 0 && above(popup, frame);
        },
        3000));
    ASSERT_TRUE(settled(popup));
    EXPECT_EQ(frameRect(popup).topLeft(), stood);
    EXPECT_TRUE(popup.timerActive());  // the picture runs on
    ASSERT_TRUE(workIn(frame));
  }
  sample.stop();
  EXPECT_FALSE(everNotShown);
  EXPECT_EQ(unit.m_bPopupShown, 1);
  EXPECT_FALSE(hasKeyboard(popup));
  shot(QStringLiteral("minimised-popup-back"));
}

// Unlinked from the toolbar or from the camera address dialog, a camera's
// cells in both grids show no picture, no "Rec" and a dark title at once, and
// stay so; Link brings the pictures back.
TEST_F(UnlinkedCellsOnX, ShowNoPictureInEitherGridUntilLinkedAgain) {
  CYRALumetView& view = plant->view();
  CDlgView& grid = *view.m_pDlgView;
  CDlgSubView& second = *view.m_pDlgSubView;
  ASSERT_TRUE(waitUntil([&] { return second.isVisible() && stackIndex(second) >= 0; }));
  // The second window beside the main grid's cells, so both show on screen,
  // clear of them by more than the invisible resize borders some managers
  // give a frame.
  second.move(0, 0);
  second.resize(560, 700);
  ASSERT_TRUE(waitUntil([&] { return plant->allConnected(); }, 10000));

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

  plant->frame().action(ToolCommand::Unlink)->trigger();
  for (int k = 0; k < kCameras; ++k) EXPECT_TRUE(waitUntil([&] { return cellsDark(k); }, 500)) << k;
  pump(1000);  // ticks go on: nothing comes back by itself
  for (int k = 0; k < kCameras; ++k) EXPECT_TRUE(cellsDark(k)) << k;
  shot(QStringLiteral("unlinked"));

  plant->frame().action(ToolCommand::Link)->trigger();
  for (int k = 0; k < kCameras; ++k)
    EXPECT_TRUE(waitUntil([&] { return cellsLit(k); }, 10000)) << k;

  // The address dialog's Unlink, clicked, for the second camera only.
  whileModal(
      plant->frame(),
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
  ASSERT_TRUE(waitUntil([&] { return above(second, plant->frame()); }));
  EXPECT_TRUE(waitUntil([&] { return cellsDark(1); }, 500));
  pump(1000);
  EXPECT_TRUE(cellsDark(1));
  EXPECT_TRUE(cellsLit(0));
  shot(QStringLiteral("address-dialog-unlink"));
}

// A record root freed and filled again and again while twenty alarms come
// and go: every notice comes in one window, read whole on its own place
// (which the popups leave free; one popup the operator moved there and
// clicked goes behind it) and above the main window, without taking the
// keyboard; the main window answers real clicks meanwhile. Minimised, the
// window comes back with the next notice; closed with its close box, it
// opens afresh; its button closes it too.
TEST_F(NoticeOnX, RepeatedNoticesUpdateOneWindowReadWholeOverThePopups) {
  CMainFrame& frame = plant->frame();
  CYRALumetView& view = plant->view();
  view.m_pDlgSubView->hide();
  QtMessageService service;
  MessageService* previous = &messageService();
  setMessageService(&service);

  AlarmsComeAndGo alarms(*plant);
  ASSERT_TRUE(alarms.allUp());
  const QRect place = view.noticeArea();
  CDlgPopUp& covering = plant->popup(kAlarming - 1);
  covering.move(place.topLeft());
  ASSERT_TRUE(settled(covering));
  ASSERT_TRUE(clickAt(globalRect(covering).center()));
  pump(300);
  alarms.start();

  NoticeWindow* notices = nullptr;
  auto inSight = [&] {
    notices = service.noticeWindow();
    if (!notices || !notices->isVisible() || notices->isMinimized() || stackIndex(*notices) < 0)
      return false;
    return place.contains(frameRect(*notices)) && windowsOver(*notices).empty() &&
           above(*notices, frame);
  };
  auto describe = [&] {
    std::string what = "no notice window";
    if (!notices) return what;
    const QRect f = frameRect(*notices);
    what = QStringLiteral("notice %1,%2 %3x%4 in place %5,%6 %7x%8, %9 windows over it")
               .arg(f.x())
               .arg(f.y())
               .arg(f.width())
               .arg(f.height())
               .arg(place.x())
               .arg(place.y())
               .arg(place.width())
               .arg(place.height())
               .arg(windowsOver(*notices).size())
               .toStdString();
    for (const QWidget* w : windowsOver(*notices))
      what += " [" + w->windowTitle().toStdString() + "]";
    if (!above(*notices, frame)) what += ", under the main window";
    return what;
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
    ASSERT_TRUE(waitUntil(inSight)) << describe();
    ASSERT_TRUE(settled(*notices));
    pump(1500);  // alarms come and go meanwhile
    EXPECT_TRUE(inSight());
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
    EXPECT_TRUE(waitUntil(inSight)) << describe();
    EXPECT_EQ(windowsShown(), 1);
    EXPECT_EQ(notices->rowFailures(0), cycle);

    if (cycle == 2) {  // the next notice brings it back
      // Some managers minimise the main window with it, and the popups'
      // next tick restores both; others leave it down until the next notice.
      ASSERT_TRUE(minimiseByWindowManager(*notices));
      waitUntil([&] { return notices->isMinimized(); }, 1000);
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
// title, drawn as wide as on a window wide enough for any title (a cut title
// ends early, in an ellipsis). With YRALUMET_X_SHOTS set its picture is left
// there as message-box.png.
TEST_F(QtMessageServiceOnX, LongCaptionIsFramedWhole) {
  const QString caption = QStringLiteral("카메라 데이터를 불러 오기 전에 확인해 주십시오");
  QtMessageService service;
  int boxTitle = -1;
  QRect frame, screen;
  QTimer::singleShot(0, [&] {
    QWidget* box = nullptr;
    const bool up = waitUntil([&] {
      box = QApplication::activeModalWidget();  // no owner: a box of its own loop
      return box && box->isActiveWindow();
    });
    if (!up || !settled(*box)) {
      if (box) box->close();
      return;
    }
    frame = frameRect(*box);
    screen = box->screen()->availableGeometry();
    shot(QStringLiteral("message-box"));
    boxTitle = titleTextWidth(*box);
    box->close();
  });
  service.show(QStringLiteral("계속 진행할까요?"), caption, MsgButtons::OkCancel,
               MsgIcon::Question);
  ASSERT_FALSE(frame.isEmpty());
  EXPECT_TRUE(screen.contains(frame));
  ASSERT_GT(boxTitle, 0);

  // The same title on a wide window, active as the box was.
  QWidget wide;
  wide.setWindowTitle(caption);
  wide.setGeometry(20, 100, screen.width() - 60, 120);
  wide.show();
  ASSERT_TRUE(settled(wide));
  wide.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return wide.isActiveWindow(); }));
  pump(200);
  const int wholeTitle = titleTextWidth(wide);
  EXPECT_GT(wholeTitle, 200);
  EXPECT_NEAR(boxTitle, wholeTitle, 2) << "the box's title is drawn shorter than in full";
}

namespace {

// Whether no popup stands over the title bar of another that is up.
bool popupTitlesClear(Plant& plant) {
  for (CDlgPopUp* p : plant.shownPopups())
    for (const QWidget* o : windowsOver(*p))
      if (frameRect(*o).intersects(titleBar(*p))) return false;
  return true;
}

// Answers every message box of the program with Return as it shows, while
// it lives.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(runningDialog());
      if (!box || !box->isVisible() || !settled(*box) || !hasKeyboard(*box)) return;
      texts_.push_back(box->text());
      pressKey(QStringLiteral("Return"));
      waitUntil([box = QPointer<QMessageBox>(box)] { return !box || !box->isVisible(); });
    });
    timer_.start(100);
  }
  const QStringList& texts() const { return texts_; }

 private:
  QTimer timer_;
  QStringList texts_;
};

}  // namespace

// Twenty alarms come and go while the operator works in the settings:
// thirty characters typed into its Log in field, three tenths of a second
// apart, all land there, as no popup takes the keyboard when it comes back
// or takes a new alarm; after one click on the settings' title bar, no popup
// that was up already comes in front of it for five seconds (only one that
// comes back may).
TEST_F(AlarmPopupOnX, AlarmsComingAndGoingLeaveTheOperatorsDialogInFront) {
  CMainFrame& frame = plant->frame();
  plant->view().m_pDlgSubView->hide();
  AlarmsComeAndGo alarms(*plant);
  ASSERT_TRUE(alarms.allUp());
  alarms.start();
  whileModal(
      frame, [&] { frame.action(ToolCommand::Set)->trigger(); },
      [&](QWidget& open) {
        auto& set = dynamic_cast<CDlgSet&>(open);
        set.login->setFocus();
        ASSERT_TRUE(waitUntil([&] { return set.login->hasFocus() && hasKeyboard(open); }));
        const QString typed = QStringLiteral("abcdefghij0123456789klmnopqrst");
        for (int part = 0; part < 3; ++part)
          ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"),
                               QStringLiteral("300"), typed.mid(part * 10, 10)}));
        EXPECT_TRUE(waitUntil([&] { return set.login->text() == typed; }))
            << set.login->text().toStdString() << " after " << alarms.alarms() << " alarms";

        const std::optional<QPoint> title = pointInSight(open);
        ASSERT_TRUE(title);
        ASSERT_TRUE(clickAt(*title));
        ASSERT_TRUE(waitUntil([&] { return aboveThePopups(open, plant->shownPopups()); }));
        alarms.mark();
        const int before = alarms.alarms();
        int buried = 0;
        QElapsedTimer watched;
        watched.start();
        while (watched.elapsed() < 5000) {
          if (!aboveThePopups(open, alarms.upSinceMark())) ++buried;
          pump(100);
        }
        EXPECT_EQ(buried, 0);
        EXPECT_GE(alarms.alarms() - before, 4);
        shot(QStringLiteral("settings-in-front-of-alarms-coming-and-going"));
      });
}

// The settings opened, a popup clicked, the settings clicked and closed:
// then no window of the program stands above a popup, and every popup's
// title is in sight, their order put back once the dialog closed.
TEST_F(AlarmPopupOnX, AfterADialogThePopupsStandInFrontInTheirOrder) {
  CMainFrame& frame = plant->frame();
  plant->view().m_pDlgSubView->hide();
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(settled(plant->alarm(k, 80.0f + k)));
  ASSERT_TRUE(waitUntil([&] { return popupTitlesClear(*plant); }));
  whileModal(
      frame, [&] { frame.action(ToolCommand::Set)->trigger(); },
      [&](QWidget& open) {
        // A popup the settings leave a part of in sight.
        std::optional<QPoint> popupPart;
        for (CDlgPopUp* p : plant->shownPopups())
          if (!popupPart) popupPart = pointInSight(*p);
        ASSERT_TRUE(popupPart);
        ASSERT_TRUE(clickAt(*popupPart));
        pump(300);
        const std::optional<QPoint> title = pointInSight(open);
        ASSERT_TRUE(title);
        ASSERT_TRUE(clickAt(*title));
        EXPECT_TRUE(waitUntil([&] { return aboveThePopups(open, plant->shownPopups()); }));
        QPointer<QWidget> dialog(&open);
        ASSERT_TRUE(clickCloseBox(open));
        EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
      });
  auto onlyPopupsAbove = [&] {
    for (CDlgPopUp* p : plant->shownPopups())
      for (const QWidget* o : windowsOver(*p))
        if (!qobject_cast<const CDlgPopUp*>(o)) return false;
    return true;
  };
  EXPECT_TRUE(waitUntil(onlyPopupsAbove));
  EXPECT_TRUE(waitUntil([&] { return popupTitlesClear(*plant); }));
  for (CDlgPopUp* p : plant->shownPopups()) EXPECT_TRUE(above(*p, frame));
  shot(QStringLiteral("popups-in-order-after-a-dialog"));
}

// The second window belongs to the main window and stays above it: after
// its SET, alone and while a settings window opened from the main window
// runs, and after its INS's refused password is answered there.
TEST_F(SecondWindowOnX, StaysAboveTheMainWindow) {
  CMainFrame& frame = plant->frame();
  CDlgSubView& second = plant->showSecond(QRect(0, 330, 640, 440));
  ASSERT_TRUE(settled(second));
  ASSERT_TRUE(waitUntil([&] { return above(second, frame); }));
  // The operator turns to the second window, then clicks one of its buttons.
  auto turnToSecond = [&] {
    ASSERT_TRUE(activateByWindowManager(second));
    ASSERT_TRUE(waitUntil([&] { return windowsOver(second).empty(); }));
  };
  // Pressed as a click does, its handler running in the same turn: the
  // dialog it opens is awaited while it runs (whileModal).
  auto press = [&](const QString& text) {
    QPushButton* button = buttonOf(second, text);
    ASSERT_NE(button, nullptr);
    button->click();
  };
  auto closeItsBox = [](QWidget& open) {
    QPointer<QWidget> dialog(&open);
    ASSERT_TRUE(clickCloseBox(open));
    EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
  };

  turnToSecond();
  whileModal(
      frame, [&] { press(QStringLiteral("SET")); }, closeItsBox);
  EXPECT_TRUE(waitUntil([&] { return above(second, frame); })) << "SET alone";
  pump(500);
  EXPECT_TRUE(above(second, frame)) << "SET alone";

  whileModal(
      frame, [&] { frame.action(ToolCommand::Set)->trigger(); },
      [&](QWidget& open) {
        turnToSecond();
        press(QStringLiteral("SET"));
        EXPECT_TRUE(waitUntil([&] { return hasKeyboard(open); }));
        closeItsBox(open);
      });
  EXPECT_TRUE(waitUntil([&] { return above(second, frame); })) << "SET over the settings";
  pump(500);
  EXPECT_TRUE(above(second, frame)) << "SET over the settings";

  QtMessageService boxes;
  MessageService& previous = messageService();
  setMessageService(&boxes);
  {
    BoxAnswerer answerer;
    turnToSecond();
    whileModal(
        frame, [&] { press(QStringLiteral("INS")); },
        [](QWidget&) { ASSERT_TRUE(typeText(QStringLiteral("wrong\n"))); });
    EXPECT_TRUE(waitUntil([&] { return !answerer.texts().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return !runningDialog(); }));
  }
  setMessageService(&previous);
  EXPECT_TRUE(waitUntil([&] { return above(second, frame); })) << "after PW Error!";
  pump(500);
  EXPECT_TRUE(above(second, frame)) << "after PW Error!";
  shot(QStringLiteral("second-window-above-the-main-window"));
}
