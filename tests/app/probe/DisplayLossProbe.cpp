// The application with a trigger, for the tests of the display's loss. Its
// database rows live 1 s instead of a minute. On SIGUSR1 it gives the
// database link two rows (with a frozen server they wait, and go late);
// 1.5 s later it breaks its own display connection and, in that same
// handler, logs as the program may right after such a failure, in the
// middle of its own code:
//   YRALUMET_PROBE_LOG=database  gives one more row, which tells of the late
//                                ones (a warning that was once logged under
//                                the database thread's lock);
//   YRALUMET_PROBE_LOG=camera    logs a warning under camera 1's lock.
// Only then does the event loop see the failure and Qt report it.
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "app/CYRALumetView.h"
#include "app/ProgramMain.h"
#include "camera/CDlgLive.h"
#include "links/DatabaseWorker.h"

namespace {

int g_pipe[2] = {-1, -1};

void onTrigger(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

void breakDisplayConnection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  ::shutdown(xcb_get_file_descriptor(connection), SHUT_RDWR);
  // A round trip that cannot be made: the connection is marked failed now.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void logInTheMiddle(CYRALumetView& view) {
  const QByteArray how = qgetenv("YRALUMET_PROBE_LOG");
  if (how == "database" && view.database()) {
    view.database()->Insert(2, {});
  } else if (how == "camera" && view.m_pLive[0]) {
    std::lock_guard<std::mutex> hold(view.m_pLive[0]->m_lock);
    qWarning("probe: a warning under camera 1's lock");
  }
}

void arm(CYRALumetView& view) {
  if (::pipe(g_pipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, &view);
  QObject::connect(notifier, &QSocketNotifier::activated, &view, [&view] {
    char byte;
    [[maybe_unused]] const ssize_t n = ::read(g_pipe[0], &byte, 1);
    if (view.database()) {
      view.database()->Insert(0, {});
      view.database()->Insert(1, {});
    }
    QTimer::singleShot(1500, &view, [&view] {
      breakDisplayConnection();
      logInTheMiddle(view);
    });
  });
  std::signal(SIGUSR1, onTrigger);
}

}  // namespace

int main(int argc, char** argv) {
  ProgramHooks hooks;
  hooks.beforeStart = [](CYRALumetView& view) {
    DatabaseWorker::Options options;
    options.rowLifetime = std::chrono::milliseconds(1000);
    view.setDatabaseOptions(options);
  };
  hooks.started = [](CMainFrame&, CYRALumetView& view) { arm(view); };
  return RunProgram(argc, argv, hooks);
}
