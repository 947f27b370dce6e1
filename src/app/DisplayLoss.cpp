#include "app/DisplayLoss.h"

#include <QGuiApplication>
#include <QThread>
#include <atomic>
#include <cstdlib>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

QtMessageHandler g_previous = nullptr;
void (*g_beforeExit)() = nullptr;
std::atomic<bool> g_ran{false};

// How Qt's X11 platform begins the warning it gives just before its exit(1)
// ("The X11 connection broke (error %d). Did the X11 server die?", and the
// same words before a reason in other versions). Should a later Qt word it
// otherwise, the stop at exit() is left as the last resort.
constexpr QLatin1StringView kLossReport("The X11 connection broke");

bool displayConnectionFailed() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  return connection && xcb_connection_has_error(connection) != 0;
}

bool reportsTheLoss(QtMsgType type, const QString& text) {
  if (type != QtWarningMsg || !text.startsWith(kLossReport)) return false;
  if (g_ran.load() || !qGuiApp || QThread::currentThread() != qGuiApp->thread()) return false;
  // The words alone are not enough: the connection itself must have failed.
  return displayConnectionFailed();
}

void stopOnce() {
  if (!g_ran.exchange(true) && g_beforeExit) g_beforeExit();
}

// The other way the loss is found: an Xlib call of the window thread (Qt's
// flush of its Xlib display, the lock keys' state) fails first. Xlib's own
// handler would write to standard error there and then and exit(1) with no
// stop before the exit; this one stops the plant, logs the loss and exits
// the same way. Xlib does not let the handler return.
int onXlibConnectionLost(Display* display) {
  if (qGuiApp && QThread::currentThread() == qGuiApp->thread()) stopOnce();
  qWarning("X connection to %s broken (explicit kill or server shutdown)",
           display ? DisplayString(display) : "");
  std::exit(1);
}

void watch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // The stop before the message is passed on: the outputs go off before
  // anything of the loss is logged, whatever the log does with it.
  if (reportsTheLoss(type, text)) stopOnce();
  // Qt hands back its own default handler when none was installed.
  if (g_previous) g_previous(type, context, text);
}

}  // namespace

namespace displayloss {

void install(void (*beforeExit)()) {
  g_beforeExit = beforeExit;
  g_previous = qInstallMessageHandler(watch);
  XSetIOErrorHandler(onXlibConnectionLost);
}

}  // namespace displayloss
