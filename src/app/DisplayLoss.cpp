#include "app/DisplayLoss.h"

#include <QGuiApplication>
#include <QThread>
#include <atomic>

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

void watch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt hands back its own default handler when none was installed.
  if (g_previous) g_previous(type, context, text);
  if (type != QtWarningMsg || !text.startsWith(kLossReport)) return;
  if (g_ran.load() || !qGuiApp || QThread::currentThread() != qGuiApp->thread()) return;
  // The words alone are not enough: the connection itself must have failed.
  if (!displayConnectionFailed()) return;
  if (g_ran.exchange(true)) return;
  if (g_beforeExit) g_beforeExit();
}

}  // namespace

namespace displayloss {

void install(void (*beforeExit)()) {
  g_beforeExit = beforeExit;
  g_previous = qInstallMessageHandler(watch);
}

}  // namespace displayloss
