#include "app/ProgramMain.h"

#include <QApplication>
#include <QDebug>
#include <csignal>
#include <cstdio>

#include <unistd.h>

#include "app/CMainFrame.h"
#include "app/CYRALumetApp.h"
#include "app/CYRALumetView.h"
#include "app/DemoCapture.h"
#include "app/DisplayLoss.h"
#include "app/QtMessageService.h"
#include "app/SettingsFolderInUse.h"
#include "app/XDisplayCheck.h"
#include "camera/AvLogRoute.h"
#include "monitor/DarkTheme.h"
#include "monitor/ImageWindows.h"
#include "platform/ProcessLog.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsFolderLock.h"
#include "platform/StopSignals.h"

namespace {

constexpr int kNoDisplayExit = 1;
constexpr int kFolderInUseExit = 2;

}  // namespace

int RunProgram(int argc, char** argv, const ProgramHooks& hooks) {
  // Before anything can log: no line ever waits for standard error's reader.
  processlog::install();
  avlogroute::route();
  // Past a file-size limit a write fails, and its writer reports it, instead
  // of the signal ending the program with its settings unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  if (const QByteArray why = xdisplay::unavailableReason(argc, argv); !why.isEmpty()) {
    processlog::line(why);
    return kNoDisplayExit;
  }
  QApplication app(argc, argv);
  // No display name: Qt would add it to every window's title, and an alarm
  // popup's title (camera, ROI, temperature) would not fit in its title bar.
  // The name stands in only for a window without a title of its own.
  QApplication::setApplicationName(QStringLiteral("YRA-Sentiv"));
  darktheme::applyToApplication(app);
  // Before any socket, port or settings file: a second copy on the same
  // folder would share them with the first.
  const QString folder = programfolder::path();
  const SettingsFolderLock folderLock(folder);
  if (folderLock.state() == SettingsFolderLock::State::InUse) {
    settingsfolderinuse::tell(folder);
    return kFolderInUseExit;
  }
  if (folderLock.state() == SettingsFolderLock::State::NotLockable)
    qWarning().noquote() << "settings folder" << folder
                         << "could not be locked, a second copy on it would go unnoticed:"
                         << folderLock.failure();
  // A service stop ends the main loop; the shutdown below then runs as for a
  // closed window, with no dialog's loop left on the stack.
  StopSignals stopSignals;
  QObject::connect(&stopSignals, &StopSignals::stopRequested, [] { QCoreApplication::exit(0); });
  QtMessageService messages;
  setMessageService(&messages);
  ImageWindows imageWindows;  // before the frame: its windows go after the view's

  CMainFrame frame;
  auto* view = new CYRALumetView;
  if (hooks.beforeStart) hooks.beforeStart(*view);
  frame.setView(view);
  CYRALumetApp commands(&frame);
  frame.show();
  view->OnInitialUpdate();
  // The display's loss ends the process through exit(): the plant is stopped
  // first, while everything it needs is still there.
  displayloss::install([] { CYRALumetView::StopAtProcessEnd(1); });
  armDemoCapture(&frame);
  armDemoSetupCapture(view);
  if (hooks.started) hooks.started(frame, *view);
  const int rc = QApplication::exec();
  view->Shutdown();  // a quit or a stop signal without a close event shuts down too
  setMessageService(nullptr);
  if (view->databaseThreadHeld()) {
    // The plant is off and the recordings are closed. What is left of the
    // normal exit would close the database connection from under the thread
    // that a hung server still holds inside the driver (waiting for the
    // driver's lock, and crashing that thread once the server answers), so
    // the process ends here.
    processlog::flush(processlog::kExitWait);
    std::fflush(nullptr);
    ::_exit(rc);
  }
  return rc;
}
