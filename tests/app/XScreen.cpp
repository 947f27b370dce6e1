#include "XScreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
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

// The window manager's stacking as the server holds it: the root's children,
// bottom to top, are the frames the manager put round its clients (and its
// own windows). _NET_CLIENT_LIST_STACKING is no substitute: fluxbox does not
// keep it in stacking order.
class ServerStacking {
 public:
  explicit ServerStacking(Display* d) : d_(d) {
    if (!d_) return;
    XSync(d_, False);
    root_ = DefaultRootWindow(d_);
    wmState_ = XInternAtom(d_, "WM_STATE", False);
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d_, root_, &rootReturn, &parent, &children, &count))
      frames_.assign(children, children + count);
    if (children) XFree(children);
  }

  // Where the frame holding `client` stands among the root's children,
  // bottom 0; -1 unless the manager manages it (WM_STATE) and it is viewable.
  int index(unsigned long client) const {
    XWindowAttributes attributes;
    const Window frame = viewableFrame(client, attributes);
    const auto at = std::find(frames_.begin(), frames_.end(), frame);
    return !frame || at == frames_.end() ? -1 : int(at - frames_.begin());
  }

  // All that the frame holding `client` takes of the screen, and of the
  // mouse: metacity's frame window reaches past the frame it draws, with
  // borders that take no colour but take clicks (to resize).
  QRect outerFrame(unsigned long client) const {
    XWindowAttributes a;
    if (!viewableFrame(client, a)) return {};
    return QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
  }

 private:
  Window viewableFrame(Window client, XWindowAttributes& attributes) const {
    if (!d_ || !managed(client)) return 0;
    const Window frame = topAncestor(client);
    if (!frame || !XGetWindowAttributes(d_, frame, &attributes) ||
        attributes.map_state != IsViewable)
      return 0;
    return frame;
  }

  bool managed(Window w) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(d_, w, wmState_, 0, 2, False, AnyPropertyType, &type,
                                        &format, &count, &after, &data) == Success &&
                     type != None;
    if (data) XFree(data);
    return has;
  }

  // The root's child that holds `w`: the manager's frame, or `w` itself.
  Window topAncestor(Window w) const {
    for (int depth = 0; depth < 8; ++depth) {
      Window rootReturn = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(d_, w, &rootReturn, &parent, &children, &count)) return 0;
      if (children) XFree(children);
      if (parent == root_) return w;
      w = parent;
    }
    return 0;
  }

  Display* d_;
  Window root_ = 0;
  Atom wmState_ = None;
  std::vector<Window> frames_;
};

// The actions the window manager offers on a window, as it writes them on
// it (_NET_WM_ALLOWED_ACTIONS), without the _NET_WM_ACTION_ prefix.
QSet<QByteArray> allowedActions(const QWidget& w) {
  QSet<QByteArray> actions;
  Display* d = xDisplay();
  if (!d || !w.windowHandle()) return actions;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom allowed = XInternAtom(d, "_NET_WM_ALLOWED_ACTIONS", False);
  if (XGetWindowProperty(d, w.winId(), allowed, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(d, atoms[i]);
      if (!name) continue;
      actions.insert(QByteArray(name).replace("_NET_WM_ACTION_", ""));
      XFree(name);
    }
  }
  if (data) XFree(data);
  return actions;
}

// What the window manager's default theme draws in a window's title bar
// besides the title, from the bar's ends: the window icon at the left, the
// boxes at the right. Measured on Xvfb; the close box, rightmost under each,
// is found from the bar's height.
struct TitleBarLayout {
  int iconPx;
  int buttonsPx;
};

TitleBarLayout titleBarLayout(const QWidget& w) {
  const QString manager = windowManager();
  if (manager == QStringLiteral("metacity")) return {8, 28};  // no icon, the close box only
  const QSet<QByteArray> actions = allowedActions(w);
  const int iconify = actions.contains("MINIMIZE");
  // xfwm4: shade, hide, maximise and close, each box 23 px on, as offered.
  if (manager == QStringLiteral("xfwm4")) {
    const int maximise = actions.contains("MAXIMIZE_HORZ") || actions.contains("MAXIMIZE_VERT");
    return {30, 23 * (actions.contains("SHADE") + iconify + maximise + 1) + 6};
  }
  // fluxbox: iconify, maximise and close 17 px apart on a window it lets be
  // iconified; else (dialogs) close alone.
  if (manager == QStringLiteral("fluxbox")) return {20, 17 * (iconify ? 3 : 1) + 4};
  // openbox: iconify, maximise and close 16 px apart, on every window.
  return {24, 3 * 16 + 6};
}

// The frame as the window manager writes it on the window once it manages
// it; none before. A window it shows full screen has a frame of nothing.
std::optional<QMargins> writtenFrameExtents(const QWidget& w) {
  Display* d = xDisplay();
  if (!d || !w.windowHandle()) return {};
  XSync(d, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<QMargins> m;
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

// A click never makes a double click with the one before: fluxbox takes
// two quick clicks anywhere on a title bar for one (and shades the window).
// The managers' double-click times are 200 to 400 ms.
constexpr qint64 kSingleClickGapMs = 500;

}  // namespace

bool onX() { return QGuiApplication::platformName() == QStringLiteral("xcb") && xDisplay(); }

QString windowManager() { return qEnvironmentVariable("YRALUMET_X_WM", QStringLiteral("openbox")); }

int stackIndex(const QWidget& w) { return ServerStacking(xDisplay()).index(w.winId()); }

bool above(const QWidget& upper, const QWidget& lower) {
  const ServerStacking stacking(xDisplay());
  const int u = stacking.index(upper.winId()), l = stacking.index(lower.winId());
  return u >= 0 && l >= 0 && u > l;
}

QMargins frameExtents(const QWidget& w) { return writtenFrameExtents(w).value_or(QMargins()); }

QRect frameRect(const QWidget& w) { return w.geometry().marginsAdded(frameExtents(w)); }

QRect titleBar(const QWidget& w) {
  const QRect frame = frameRect(w);
  return QRect(frame.left(), frame.top(), frame.width(), w.geometry().top() - frame.top());
}

bool settled(const QWidget& w) {
  if (!waitUntil([&] {
        return w.windowHandle() && w.windowHandle()->isExposed() && writtenFrameExtents(w);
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
  const ServerStacking stacking(xDisplay());
  const int own = stacking.index(w.winId());
  if (own < 0) return over;
  const QRect mine = frameRect(w);
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &w || !other->isVisible() || other->isMinimized() || !other->windowHandle())
      continue;
    if (stacking.index(other->winId()) > own && frameRect(*other).intersects(mine))
      over.push_back(other);
  }
  return over;
}

std::optional<QPoint> pointInSight(const QWidget& w) {
  if (!settled(w)) return std::nullopt;
  // What the windows stacked above take of the mouse, not only what they
  // show.
  const ServerStacking stacking(xDisplay());
  const int own = stacking.index(w.winId());
  std::vector<QRect> over;
  for (const QWidget* other : QApplication::topLevelWidgets())
    if (other != &w && other->isVisible() && other->windowHandle() &&
        stacking.index(other->winId()) > own)
      over.push_back(stacking.outerFrame(other->winId()));
  auto free = [&](QPoint at) {
    return std::none_of(over.begin(), over.end(), [&](const QRect& o) { return o.contains(at); });
  };
  const QRect bar = titleBar(w);
  const TitleBarLayout layout = titleBarLayout(w);
  for (int x = bar.left() + layout.iconPx + 6; x < bar.right() - layout.buttonsPx; x += 8)
    if (free({x, bar.center().y()})) return QPoint(x, bar.center().y());
  const QRect inside = w.geometry();
  for (int y = inside.top() + 4; y < inside.bottom(); y += 8)
    for (int x = inside.left() + 4; x < inside.right(); x += 8)
      if (free({x, y})) return QPoint(x, y);
  return std::nullopt;
}

int titleTextWidth(const QWidget& w) {
  if (!settled(w)) return -1;
  const TitleBarLayout layout = titleBarLayout(w);
  const QRect bar = titleBar(w).adjusted(layout.iconPx, 2, -layout.buttonsPx, -2);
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
  static QElapsedTimer lastClick;
  if (lastClick.isValid() && lastClick.elapsed() < kSingleClickGapMs)
    pump(int(kSingleClickGapMs - lastClick.elapsed()));
  // No --sync: it waits for a motion that never comes when the pointer is
  // there already; the click follows the move in the server's order anyway.
  const bool clicked =
      xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
               QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
  lastClick.start();
  return clicked;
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

bool clickCloseBox(const QWidget& w) {
  if (!settled(w)) return false;
  // Each manager draws the close box rightmost, about as wide as the bar is
  // high: its middle is half the bar's height in from the bar's right end.
  const QRect bar = titleBar(w);
  if (bar.height() <= 0) return false;  // full screen: no title bar
  return clickAt({bar.right() - bar.height() / 2, bar.center().y()});
}

bool minimiseByWindowManager(const QWidget& w) {
  return xdotool({QStringLiteral("windowminimize"), QString::number(w.winId())});
}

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
