// What the window tests read off the screen and click there (XScreen), held
// against what the running window manager really does with plain windows of
// each kind the program shows: the stacking as the server holds it, the
// close box hit, a title bar point clear of the bar's boxes, a title's drawn
// width. Each manager draws its frames its own way; a reading that is off
// here makes the window suites pass or fail for the wrong reason.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>
#include <memory>
#include <vector>

#include "OnX.h"
#include "TestSupport.h"
#include "XScreen.h"

using testsupport::pump;
using testsupport::waitUntil;
using namespace xscreen;

namespace {

using XScreenOnX = OnX;

// The kinds of window the program shows: main and second windows, dialogs
// and message boxes, alarm popups and the notice window.
const struct {
  const char* name;
  Qt::WindowFlags flags;
  bool fixedSize = false;  // as message boxes: no maximising
} kKinds[] = {
    {"plain", Qt::Window},
    {"dialog", Qt::Dialog},
    {"fixed-size-dialog", Qt::Dialog, true},
    {"caption-and-close-box-on-top", Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint},
};

std::unique_ptr<QWidget> showWindow(Qt::WindowFlags flags, const QString& title, QRect where,
                                    bool fixedSize = false) {
  auto w = std::make_unique<QWidget>(nullptr, flags);
  w->setWindowTitle(title);
  w->setGeometry(where);
  if (fixedSize) w->setFixedSize(where.size());
  w->show();
  return w;
}

bool onScreen(const QWidget& w) { return stackIndex(w) >= 0 && settled(w); }

}  // namespace

// Each window stands above the others once the window manager raised it,
// as the server stacks the frames, and covers those it overlaps; a
// minimised one is on the screen no more.
TEST_F(XScreenOnX, StackingIsTheServersOrder) {
  std::vector<std::unique_ptr<QWidget>> windows;
  for (int k = 0; k < 3; ++k)
    windows.push_back(showWindow(Qt::Window, QStringLiteral("Window %1").arg(k),
                                 QRect(100 + 120 * k, 100 + 60 * k, 400, 200)));
  for (const auto& w : windows) ASSERT_TRUE(waitUntil([&] { return onScreen(*w); }));

  for (int round = 0; round < 2; ++round) {
    for (std::size_t top = 0; top < windows.size(); ++top) {
      SCOPED_TRACE(top);
      QWidget& raised = *windows[top];
      ASSERT_TRUE(activateByWindowManager(raised));
      ASSERT_TRUE(waitUntil([&] { return hasKeyboard(raised); })) << keyboardWindow().toStdString();
      for (const auto& other : windows) {
        if (other.get() == &raised) continue;
        EXPECT_TRUE(waitUntil([&] { return above(raised, *other); }));
        EXPECT_FALSE(above(*other, raised));
        const std::vector<const QWidget*> over = windowsOver(*other);
        EXPECT_NE(std::find(over.begin(), over.end(), &raised), over.end());
      }
      EXPECT_TRUE(windowsOver(raised).empty());
    }
  }

  QWidget& gone = *windows[1];
  ASSERT_TRUE(minimiseByWindowManager(gone));
  ASSERT_TRUE(waitUntil([&] { return gone.isMinimized(); }));
  EXPECT_TRUE(waitUntil([&] { return stackIndex(gone) < 0; }));
  EXPECT_FALSE(above(gone, *windows[0]));
  for (const auto& w : windows) {
    const std::vector<const QWidget*> over = windowsOver(*w);
    EXPECT_EQ(std::find(over.begin(), over.end(), &gone), over.end());
  }
}

// A real click on the close box closes the window, whichever boxes the
// manager draws beside it and however high its title bar.
TEST_F(XScreenOnX, TheCloseBoxClosesEveryKindOfWindow) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    for (const QRect where : {QRect(200, 200, 420, 160), QRect(700, 300, 240, 120)}) {
      const auto w = showWindow(kind.flags, QStringLiteral("Close me"), where, kind.fixedSize);
      ASSERT_TRUE(waitUntil([&] { return onScreen(*w); }));
      ASSERT_TRUE(clickCloseBox(*w));
      EXPECT_TRUE(waitUntil([&] { return !w->isVisible(); })) << where.width();
    }
  }
}

// A point in sight lies on the title bar, and clicking it (twice, apart,
// as the window suites do) only brings the window forward with the
// keyboard: no box of the bar was hit, no double click taken.
TEST_F(XScreenOnX, APointInSightIsOnTheTitleBarClearOfItsBoxes) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const auto w = showWindow(kind.flags, QStringLiteral("Reach me"), QRect(200, 200, 500, 200),
                              kind.fixedSize);
    const auto other = showWindow(Qt::Window, QStringLiteral("Other"), QRect(600, 500, 300, 100));
    ASSERT_TRUE(waitUntil([&] { return onScreen(*w) && onScreen(*other); }));
    ASSERT_TRUE(activateByWindowManager(*other));
    ASSERT_TRUE(waitUntil([&] { return hasKeyboard(*other); }));
    const QRect before = frameRect(*w);

    const std::optional<QPoint> at = pointInSight(*w);
    ASSERT_TRUE(at);
    EXPECT_TRUE(titleBar(*w).contains(*at)) << at->x() << "," << at->y();
    ASSERT_TRUE(clickAt(*at));
    ASSERT_TRUE(clickAt(*at + QPoint(30, 0)));
    EXPECT_TRUE(waitUntil([&] { return hasKeyboard(*w); })) << keyboardWindow().toStdString();
    pump(300);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
    // Neither maximised, nor moved, nor shaded (fluxbox's shaded frame has
    // no bottom border).
    EXPECT_EQ(frameRect(*w), before);
  }
}

// Where another window covers part of the title bar, the point in sight is
// on the bar clear of it.
TEST_F(XScreenOnX, APointInSightIsClearOfTheWindowsOverIt) {
  const auto w = showWindow(Qt::Window, QStringLiteral("Half covered"), QRect(200, 200, 500, 200));
  ASSERT_TRUE(waitUntil([&] { return onScreen(*w); }));
  const QRect bar = titleBar(*w);
  const auto cover = showWindow(Qt::Window | Qt::WindowStaysOnTopHint, QStringLiteral("Cover"),
                                QRect(bar.left() - 100, bar.top() - 40, 350, 120));
  ASSERT_TRUE(waitUntil([&] { return onScreen(*cover) && above(*cover, *w); }));
  ASSERT_TRUE(frameRect(*cover).intersects(bar));

  const std::optional<QPoint> at = pointInSight(*w);
  ASSERT_TRUE(at);
  EXPECT_TRUE(bar.contains(*at)) << at->x() << "," << at->y();
  EXPECT_FALSE(frameRect(*cover).contains(*at)) << at->x() << "," << at->y();
  ASSERT_TRUE(clickAt(*at));
  EXPECT_TRUE(waitUntil([&] { return hasKeyboard(*w); })) << keyboardWindow().toStdString();
}

// The title's drawn width is the same on every kind of window (none of the
// bar's boxes or its icon read as title), on a wide window and on a narrower
// one where it still fits, and less where the manager cuts it short.
TEST_F(XScreenOnX, TitleTextWidthIsTheDrawnTitles) {
  const QString title = QStringLiteral("CAM16 ROI 3 92.5°C ΔT 12.0 Line 16");
  int plainWidth = -1;
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const auto w = showWindow(kind.flags, title, QRect(100, 200, 1000, 120), kind.fixedSize);
    ASSERT_TRUE(waitUntil([&] { return onScreen(*w); }));
    pump(200);  // the manager draws the title
    const int whole = titleTextWidth(*w);
    EXPECT_GT(whole, 150);  // some 30 characters
    if (plainWidth < 0) plainWidth = whole;
    EXPECT_NEAR(whole, plainWidth, 2);

    auto widthAt = [&](int windowWidth) {
      if (kind.fixedSize)
        w->setFixedSize(windowWidth, 120);
      else
        w->resize(windowWidth, 120);
      EXPECT_TRUE(waitUntil([&] { return frameRect(*w).width() >= windowWidth; }));
      pump(300);
      return titleTextWidth(*w);
    };
    EXPECT_NEAR(widthAt(whole + 260), whole, 2);
    EXPECT_LT(widthAt(whole / 2 + 120), whole - 20);
    EXPECT_NEAR(widthAt(1000), whole, 2);
  }
}
