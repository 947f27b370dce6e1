#include "app/DisplayLoss.h"

#include <QGuiApplication>
#include <QThread>
#include <atomic>

#include <xcb/xcb.h>

namespace {

QtMessageHandler g_previous = nullptr;
void (*g_beforeExit)() = nullptr;
std::atomic<bool> g_ran{false};

// Asks the connection itself rather than reading Qt's text, which may change.
bool displayConnectionFailed() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  return connection && xcb_connection_has_error(connection) != 0;
}

void watch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt hands back its own default handler when none was installed.
  if (g_previous) g_previous(type, context, text);
  if (g_ran.load() || !qGuiApp || QThread::currentThread() != qGuiApp->thread()) return;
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
