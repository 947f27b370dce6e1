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
#include <optional>
#include <vector>

#include <xcb/xcb.h>

#include "widgets/WindowOrderX11.h"

namespace windoworder {

xcb_connection_t* x11::connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t x11::atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return found;
}

namespace {

QPointer<QWidget>& mainSlot() {
  static QPointer<QWidget> main;
  return main;
}

// Whether a window manager runs on the X screen: it names itself on the root
// window (EWMH). Off X there is none.
bool windowManagerRuns() {
  xcb_connection_t* connection = x11::connection();
  if (!connection) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_atom_t check = x11::atom(connection, "_NET_SUPPORTING_WM_CHECK");
  if (!screen || check == XCB_ATOM_NONE) return false;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1),
      nullptr);
  const bool runs = reply && xcb_get_property_value_length(reply) > 0;
  std::free(reply);
  return runs;
}

// The server's time now, read off a property change of a window of its own
// on a connection of its own (the program's own connection hands its events
// to Qt). XCB_CURRENT_TIME when there is no server to ask.
class ServerClock {
 public:
  ServerClock() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    if (!screen) return;
    window_ = xcb_generate_id(connection_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    atom_ = x11::atom(connection_, "_YRALUMET_SERVER_TIME");
  }
  ~ServerClock() { xcb_disconnect(connection_); }

  xcb_timestamp_t now() {
    if (!window_ || xcb_connection_has_error(connection_)) return XCB_CURRENT_TIME;
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, atom_, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(connection_);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      const bool change = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
      const xcb_timestamp_t time =
          change ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
      std::free(event);
      if (change) return time;
    }
    return XCB_CURRENT_TIME;
  }

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_atom_t atom_ = XCB_ATOM_NONE;
};

// Names the main window as a window's owner each time just before it is
// mapped, when the window manager reads it: Qt writes the owner it holds
// then, and a change of the window's flags or Qt parent may have put
// another.
class MainWindowOwns : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* w = qobject_cast<QWidget*>(watched)) nameOwner(*w);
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
      if (back && back->isVisible() && !back->isMinimized()) activate(*back);
    });
    return false;
  }

 public:
  // The window that had the keyboard last and is still on the screen.
  QWidget* last() {
    prune();
    return history_.empty() ? nullptr : history_.back().data();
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

KeyboardReturn& keyboardReturn() {
  static KeyboardReturn keeper;
  return keeper;
}

void setMainWindow(QWidget* main) {
  mainSlot() = main;
  keyboardReturn();
}

QWidget* workingWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  return mainSlot() ? keyboardReturn().last() : nullptr;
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
  if (!window.isVisible()) return;
  // A window of a minimised owner is out of sight, restored or not.
  if (QWidget* main = mainSlot(); main && main != &window && main->isMinimized())
    main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

namespace {

std::function<QRect()>& noticeSlot() {
  static std::function<QRect()> area;
  return area;
}

}  // namespace

void setNoticeArea(std::function<QRect()> area) { noticeSlot() = std::move(area); }

QRect noticeArea() { return noticeSlot() ? noticeSlot()() : QRect(); }

void activate(QWidget& window) {
  window.raise();
  xcb_connection_t* connection = x11::connection();
  if (!connection || !window.testAttribute(Qt::WA_WState_Created) || !windowManagerRuns()) {
    window.activateWindow();
    return;
  }
  static ServerClock clock;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const QWidget* active = QApplication::activeWindow();
  // EWMH's request to activate a window, from an application (1), at the
  // time it is made, naming the window that has the keyboard now.
  xcb_client_message_event_t message;
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = xcb_window_t(window.winId());
  message.type = x11::atom(connection, "_NET_ACTIVE_WINDOW");
  message.data.data32[0] = 1;
  message.data.data32[1] = clock.now();
  message.data.data32[2] = active && active->testAttribute(Qt::WA_WState_Created)
                               ? xcb_window_t(active->winId())
                               : xcb_window_t(XCB_WINDOW_NONE);
  xcb_send_event(connection, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
}

bool mayRestack() { return runningDialog() == nullptr; }

std::optional<QMargins> frameExtents(const QWidget& window) {
  xcb_connection_t* connection = x11::connection();
  if (!connection || !window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  static const xcb_atom_t extents = x11::atom(connection, "_NET_FRAME_EXTENTS");
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 0, xcb_window_t(window.winId()), extents,
                                              XCB_ATOM_CARDINAL, 0, 4),
                             nullptr);
  std::optional<QMargins> margins;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
    // Left, right, top, bottom.
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    margins = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
  }
  std::free(reply);
  return margins;
}

Events& Events::instance() {
  static Events events;
  return events;
}

}  // namespace windoworder
