// The dialogs' part of the window order: a dialog modal over the window that
// opened it only, the keyboard handed to it and back, one dialog at a time.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

#include "widgets/WindowOrder.h"
#include "widgets/WindowOrderX11.h"

namespace {

// Time for the window manager to deal with a window that closed: it hands
// the keyboard on by rules of its own (to the window it had before, or to
// the dialog's owner), at times after the closing.
constexpr int kSettleMs = 150;

struct Running {
  QPointer<QDialog> dialog;
  // The window it blocks: its parent's window.
  QPointer<QWidget> owner;
};

// Outermost first; a dialog closed while one opened after it still runs
// (its loop returns only after the later one's) stays here, hidden.
std::vector<Running>& running() {
  static std::vector<Running> dialogs;
  return dialogs;
}

// `w`'s window and the windows it belongs to, nearest first.
std::vector<const QWidget*> windowChain(const QWidget* w) {
  std::vector<const QWidget*> chain;
  for (w = w ? w->window() : nullptr; w;
       w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
    chain.push_back(w);
  return chain;
}

bool partOf(const QWidget* w, const QDialog& dialog) {
  const std::vector<const QWidget*> chain = windowChain(w);
  return std::find(chain.begin(), chain.end(), &dialog) != chain.end();
}

// The running dialog that blocks `window` (a top-level window): the innermost
// one whose parent window it is. Null when none does.
QDialog* blockerOf(const QWidget* window) {
  if (!window) return nullptr;
  for (auto it = running().rbegin(); it != running().rend(); ++it)
    if (it->dialog && it->dialog->isVisible() && it->owner == window) return it->dialog;
  return nullptr;
}

// The dialog that has the keyboard in `window`'s place: the innermost
// running dialog over it, following dialogs nested in each other.
QDialog* answeringFor(const QWidget* window) {
  QDialog* blocker = blockerOf(window);
  for (QDialog* next = blocker; next; next = blockerOf(next)) blocker = next;
  return blocker;
}

QWidget* widgetOf(const QObject* window) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == window) return w;
  return nullptr;
}

// The top-level window an event goes to.
const QWidget* windowOf(const QObject* receiver) {
  if (receiver->isWidgetType()) return static_cast<const QWidget*>(receiver)->window();
  if (receiver->isWindowType()) return widgetOf(receiver);
  return nullptr;
}

bool isInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

void bringForward(QDialog& dialog) { windoworder::activate(dialog); }

// The window manager's close box of a blocked window does nothing, as that
// of a disabled window: the request (ICCCM's WM_DELETE_WINDOW) is dropped
// before Qt turns it into a close, which the program's own closing is too.
class CloseBoxFilter : public QAbstractNativeEventFilter {
 public:
  CloseBoxFilter() {
    if (xcb_connection_t* c = windoworder::x11::connection()) {
      protocols_ = windoworder::x11::atom(c, "WM_PROTOCOLS");
      deleteWindow_ = windoworder::x11::atom(c, "WM_DELETE_WINDOW");
    }
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (deleteWindow_ == XCB_ATOM_NONE || type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->type != protocols_ || client->data.data32[0] != deleteWindow_) return false;
    for (const QWidget* w : QApplication::topLevelWidgets())
      if (w->testAttribute(Qt::WA_WState_Created) && xcb_window_t(w->winId()) == client->window)
        return blockerOf(w) != nullptr;
    return false;
  }

 private:
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
};

// While dialogs run: the windows they block take no input, and the keyboard
// that comes to one of them (the window manager gives it to a clicked
// window) is handed to the dialog that blocks it.
class Blocker : public QObject {
 public:
  Blocker() {
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(&closeBox_);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &Blocker::follow);
  }
  ~Blocker() override {
    qApp->removeNativeEventFilter(&closeBox_);
    qApp->removeEventFilter(this);
  }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && !isInput(type)) return false;
    const QWidget* window = windowOf(receiver);
    if (!blockerOf(window)) return false;
    if (type == QEvent::ShortcutOverride) {
      event->accept();  // taken as the window's own: no shortcut of the window runs
    } else if (type == QEvent::MouseButtonRelease && receiver->isWindowType()) {
      // A click into the blocked window turns the operator to the dialog, as
      // when the window manager hands that window the keyboard; asked once
      // the click is over, as some managers refuse a request made before the
      // operator's last input.
      handOn(answeringFor(window), nullptr);
    }
    return true;
  }

 private:
  void follow(QWindow* focus) {
    if (QWidget* window = widgetOf(focus)) handOn(answeringFor(window), focus);
  }

  // Brings `answering` forward once this turn ends, unless the keyboard has
  // moved on from `focus` by then (the window manager may hand it on again).
  static void handOn(QDialog* answering, QWindow* focus) {
    if (!answering) return;
    QTimer::singleShot(0, answering, [answering, focus = QPointer<QWindow>(focus), any = !focus] {
      if (answering->isVisible() && (any || (focus && QGuiApplication::focusWindow() == focus)))
        bringForward(*answering);
    });
  }

  CloseBoxFilter closeBox_;
};

std::unique_ptr<Blocker>& blocker() {
  static std::unique_ptr<Blocker> b;
  return b;
}

// The window the operator works in as `dialog` opens: the active one, unless
// a dialog blocks it (then that dialog); else the dialog's owner.
QWidget* workingWindow(const QDialog& dialog) {
  QWidget* active = QApplication::activeWindow();
  if (QDialog* answering = answeringFor(active)) return answering;
  if (active && active != &dialog) return active;
  return dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
}

void giveKeyboardBack(QWidget* window) {
  if (QDialog* answering = answeringFor(window)) window = answering;
  if (!window || !window->isVisible() || window->isMinimized()) return;
  // A dialog opened since (a box in answer to the one that closed) has the
  // keyboard, and keeps it.
  if (const QDialog* open = runningDialog(); open && open != window) return;
  // Asked at once, and once more when the window manager has dealt with the
  // closed window: it hands the keyboard on by rules of its own, at times
  // after this request.
  windoworder::activate(*window);
  QTimer::singleShot(kSettleMs, window, [window = QPointer<QWidget>(window)] {
    const QDialog* open = runningDialog();
    if (window && window->isVisible() && !window->isActiveWindow() && (!open || open == window))
      windoworder::activate(*window);
  });
}

// Ends `loop` once the dialog is done with (closed with a result, hidden or
// deleted) and gives the keyboard back to `workedIn` at once: the loop
// returns only when whatever runs inside it now has returned.
class LoopEnd : public QObject {
 public:
  LoopEnd(QDialog& dialog, QEventLoop& loop, QWidget* workedIn) : loop_(loop), workedIn_(workedIn) {
    connect(&dialog, &QDialog::finished, &loop, [this] { end(); });
    connect(&dialog, &QObject::destroyed, &loop, [this] { end(); });
    dialog.installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) end();
    return false;
  }

 private:
  void end() {
    loop_.quit();
    if (ended_) return;
    ended_ = true;
    QTimer::singleShot(0, [back = workedIn_] { giveKeyboardBack(back); });
  }

  QEventLoop& loop_;
  QPointer<QWidget> workedIn_;
  bool ended_ = false;
};

}  // namespace

QDialog* runningDialog() {
  for (auto it = running().rbegin(); it != running().rend(); ++it)
    if (it->dialog && it->dialog->isVisible()) return it->dialog;
  return nullptr;
}

bool forwardRunningDialog(const QWidget* opener) {
  QDialog* open = runningDialog();
  if (!open || partOf(opener, *open)) return false;
  bringForward(*open);
  // Once more when the window manager is done with the click that asked: it
  // may focus and raise the clicked window after this request.
  QTimer::singleShot(kSettleMs, open, [open = QPointer<QDialog>(open)] {
    if (open && open->isVisible() && !open->isActiveWindow()) bringForward(*open);
  });
  return true;
}

int runWindowModal(QDialog& dialog) {
  Q_ASSERT(dialog.parentWidget());
  QWidget* const parent = dialog.parentWidget();
  const Qt::WindowFlags flags = dialog.windowFlags();
  // A dialog for a window that a running dialog blocks goes over that one: it
  // would otherwise stand behind it, for a window that takes no input.
  if (QDialog* answering = answeringFor(parent->window())) dialog.setParent(answering, flags);
  // Modal to Qt, the dialog would block every window of its owner's, the
  // popups and the second window among them; the blocking is done here.
  dialog.setWindowModality(Qt::NonModal);
  // To the window manager it belongs to the main window, as every window of
  // the program does: one level of owned windows, which every manager stacks
  // alike (some raise a window owned by an owned window only among its
  // owner's). Blocking its opener and handing it the keyboard is the
  // program's own.
  windoworder::belongToMainWindow(dialog);

  const QPointer<QDialog> guard(&dialog);
  QWidget* const workedIn = workingWindow(dialog);
  running().push_back({guard, dialog.parentWidget()->window()});
  if (!blocker()) blocker() = std::make_unique<Blocker>();

  QEventLoop loop;
  LoopEnd end(dialog, loop, workedIn);
  dialog.show();
  bringForward(dialog);
  loop.exec(QEventLoop::DialogExec);

  running().erase(std::remove_if(running().begin(), running().end(),
                                 [&](const Running& r) { return !r.dialog || r.dialog == guard; }),
                  running().end());
  const bool last = running().empty();
  if (last) blocker().reset();
  int result = QDialog::Rejected;
  if (guard) {
    dialog.removeEventFilter(&end);
    result = dialog.result();
    if (dialog.isVisible()) dialog.hide();
    if (dialog.parentWidget() != parent) dialog.setParent(parent, flags);
  }
  if (last) emit windoworder::Events::instance().dialogsEnded();
  return result;
}
