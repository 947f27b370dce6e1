#include "widgets/WindowOrder.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>

namespace windoworder {

namespace {

QPointer<QWidget>& mainSlot() {
  static QPointer<QWidget> main;
  return main;
}

// Whether a window manager runs on the X screen: it names itself on the root
// window (EWMH). Off X there is none.
bool windowManagerRuns() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return false;
  const char* name = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
  if (!atom) return false;
  const xcb_atom_t check = atom->atom;
  std::free(atom);
  if (check == XCB_ATOM_NONE) return false;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1),
      nullptr);
  const bool runs = reply && xcb_get_property_value_length(reply) > 0;
  std::free(reply);
  return runs;
}

// Names the main window as the owner of a window without a Qt parent each
// time just before it is mapped, when the window manager reads it: Qt writes
// the owner it holds then, and a change of the window's flags may have
// dropped it.
class MainWindowOwns : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* w = qobject_cast<QWidget*>(watched); w && !w->parentWidget()) nameOwner(*w);
    return false;
  }

  static void nameOwner(QWidget& w) {
    QWidget* main = mainSlot();
    if (!main || main == &w) return;
    main->winId();
    w.winId();
    if (w.windowHandle() && w.windowHandle()->transientParent() != main->windowHandle())
      w.windowHandle()->setTransientParent(main->windowHandle());
  }
};

MainWindowOwns& owns() {
  static MainWindowOwns filter;
  return filter;
}

// When a window that has the keyboard closes (a set-up window, the second
// window), the keyboard goes back to the window the operator worked in
// before, not where the window manager's own rules would put it. Dialogs
// run through runWindowModal, which gives it back itself.
class KeyboardReturn : public QObject {
 public:
  KeyboardReturn() {
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &KeyboardReturn::follow);
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || qobject_cast<QDialog*>(w) || history_.empty() || history_.back() != w)
      return false;
    history_.pop_back();
    prune();
    if (history_.empty()) return false;
    QPointer<QWidget> back = history_.back();
    QTimer::singleShot(0, back, [back] {
      if (back && back->isVisible() && !back->isMinimized()) back->activateWindow();
    });
    return false;
  }

 private:
  void follow(QWindow* focus) {
    QWidget* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (focus && top->windowHandle() == focus) w = top;
    if (!w) return;
    history_.erase(std::remove(history_.begin(), history_.end(), w), history_.end());
    history_.push_back(w);
    prune();
  }
  // Windows gone or hidden meanwhile drop out; a few are enough.
  void prune() {
    history_.erase(std::remove_if(history_.begin(), history_.end(),
                                  [](const QPointer<QWidget>& w) { return !w || !w->isVisible(); }),
                   history_.end());
    if (history_.size() > 8) history_.erase(history_.begin());
  }

  std::vector<QPointer<QWidget>> history_;
};

}  // namespace

void setMainWindow(QWidget* main) {
  mainSlot() = main;
  static KeyboardReturn keyboardReturn;
}

QWidget* mainWindow() { return mainSlot(); }

void showMaximised(QWidget& main) {
  // Sized to the screen only where nobody maximises it: a window manager may
  // take a window that covers the whole screen for a full-screen one.
  if (!windowManagerRuns())
    if (const QScreen* screen = main.screen()) main.setGeometry(screen->availableGeometry());
  main.showMaximized();
}

Qt::WindowFlags flags(Role role, Qt::WindowFlags buttons) {
  // A dialog's type: the one every window manager keeps above its owner.
  const Qt::WindowFlags frame =
      Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  if (role == Role::AlarmWindow)
    return frame | Qt::WindowCloseButtonHint | Qt::WindowDoesNotAcceptFocus;
  return frame | buttons;
}

void belongToMainWindow(QWidget& window) {
  MainWindowOwns::nameOwner(window);
  window.removeEventFilter(&owns());
  window.installEventFilter(&owns());
}

void keepInSight(QWidget& window) {
  if (!window.isVisible() || !window.isMinimized()) return;
  // Restored alone, a window of a minimised owner would stay out of sight.
  if (QWidget* main = mainSlot(); main && main != &window && main->isMinimized())
    main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

namespace {

std::function<QRect()>& noticeSlot() {
  static std::function<QRect()> area;
  return area;
}

}  // namespace

void setNoticeArea(std::function<QRect()> area) { noticeSlot() = std::move(area); }

QRect noticeArea() { return noticeSlot() ? noticeSlot()() : QRect(); }

bool mayRestack() { return runningDialog() == nullptr; }

Events& Events::instance() {
  static Events events;
  return events;
}

}  // namespace windoworder
