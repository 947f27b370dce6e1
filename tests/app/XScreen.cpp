#include "XScreen.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "TestSupport.h"

// Last: Xlib's macros (Bool, Status, None) break Qt headers that follow them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using testsupport::pump;
using testsupport::waitUntil;

namespace xscreen {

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

// The title bar's buttons at its right end (iconify, maximise, close) and
// the window icon at its left, as openbox's default theme draws them.
constexpr int kButtonStepPx = 16;
constexpr int kButtonsPx = 3 * kButtonStepPx + 6;
constexpr int kIconPx = 24;

bool clickTitleButton(const QWidget& w, int fromRight) {
  if (!settled(w)) return false;
  const QRect bar = titleBar(w);
  return clickAt({bar.right() - 10 - fromRight * kButtonStepPx, bar.center().y()});
}

}  // namespace

bool onX() { return QGuiApplication::platformName() == QStringLiteral("xcb") && xDisplay(); }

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

QRect frameRect(const QWidget& w) { return w.geometry().marginsAdded(frameExtents(w)); }

QRect titleBar(const QWidget& w) {
  const QRect frame = frameRect(w);
  return QRect(frame.left(), frame.top(), frame.width(), w.geometry().top() - frame.top());
}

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

bool hasKeyboard(const QWidget& w) {
  Display* d = xDisplay();
  if (!d || !w.isVisible()) return false;
  XSync(d, False);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  return focus == w.winId();
}

QString keyboardWindow() {
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (hasKeyboard(*w))
      return QStringLiteral("%1 \"%2\"")
          .arg(QLatin1String(w->metaObject()->className()), w->windowTitle());
  return QStringLiteral("none of the program's windows");
}

std::vector<const QWidget*> windowsOver(const QWidget& w) {
  std::vector<const QWidget*> over;
  const int own = stackIndex(w);
  if (own < 0) return over;
  const QRect mine = frameRect(w);
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &w || !other->isVisible() || other->isMinimized()) continue;
    if (stackIndex(*other) > own && frameRect(*other).intersects(mine)) over.push_back(other);
  }
  return over;
}

std::optional<QPoint> pointInSight(const QWidget& w) {
  if (!settled(w)) return std::nullopt;
  const std::vector<const QWidget*> over = windowsOver(w);
  auto free = [&](QPoint at) {
    return std::none_of(over.begin(), over.end(),
                        [&](const QWidget* o) { return frameRect(*o).contains(at); });
  };
  const QRect bar = titleBar(w);
  for (int x = bar.left() + kIconPx + 6; x < bar.right() - kButtonsPx; x += 8)
    if (free({x, bar.center().y()})) return QPoint(x, bar.center().y());
  const QRect inside = w.geometry();
  for (int y = inside.top() + 4; y < inside.bottom(); y += 8)
    for (int x = inside.left() + 4; x < inside.right(); x += 8)
      if (free({x, y})) return QPoint(x, y);
  return std::nullopt;
}

int titleTextWidth(const QWidget& w) {
  if (!settled(w)) return -1;
  const QRect bar = titleBar(w).adjusted(kIconPx, 2, -kButtonsPx, -2);
  if (bar.width() <= 0 || bar.height() <= 0) return -1;
  const QImage image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, bar.x(), bar.y(), bar.width(), bar.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return -1;
  int first = -1, last = -1;
  for (int y = 0; y < image.height(); ++y) {
    // The bar's own colour on this row: the one most of the row has.
    std::map<QRgb, int> counts;
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    const QRgb ground =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
          return a.second < b.second;
        })->first;
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int distance = std::abs(qRed(p) - qRed(ground)) + std::abs(qGreen(p) - qGreen(ground)) +
                           std::abs(qBlue(p) - qBlue(ground));
      if (distance < 60) continue;
      first = first < 0 ? x : std::min(first, x);
      last = std::max(last, x);
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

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

bool doubleClickAt(QPoint global) {
  return xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                  QString::number(global.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                  QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                  QStringLiteral("1")});
}

bool pressKey(const QString& key) { return xdotool({QStringLiteral("key"), key}); }

bool typeText(const QString& text) { return xdotool({QStringLiteral("type"), text}); }

bool activateByWindowManager(const QWidget& w) {
  return xdotool({QStringLiteral("windowactivate"), QString::number(w.winId())});
}

bool clickCloseBox(const QWidget& w) { return clickTitleButton(w, 0); }

bool clickIconifyBox(const QWidget& w) { return clickTitleButton(w, 2); }

bool clickButton(const QWidget& button) {
  if (!settled(*button.window())) return false;
  return clickAt(button.mapToGlobal(button.rect().center()));
}

void shot(const QString& name) {
  const QString folder = qEnvironmentVariable("YRALUMET_X_SHOTS");
  if (folder.isEmpty()) return;
  pump(300);  // let the server draw what was mapped last
  QGuiApplication::primaryScreen()->grabWindow(0).save(
      QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace xscreen
