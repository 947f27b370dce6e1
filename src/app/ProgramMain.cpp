#include "app/ProgramMain.h"

#include <QApplication>
#include <csignal>
#include <cstdio>

#include <unistd.h>

#include "app/CMainFrame.h"
#include "app/CYRALumetApp.h"
#include "app/CYRALumetView.h"
#include "app/DemoCapture.h"
#include "app/DisplayLoss.h"
#include "app/QtMessageService.h"
#include "monitor/DarkTheme.h"
#include "monitor/ImageWindows.h"
#include "platform/StopSignals.h"

int RunProgram(int argc, char** argv, const ProgramHooks& hooks) {
  // Past a file-size limit a write fails, and its writer reports it, instead
  // of the signal ending the program with its settings unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  // A service stop ends the main loop; the shutdown below then runs as for a
  // closed window, with no dialog's loop left on the stack.
  StopSignals stopSignals;
  QObject::connect(&stopSignals, &StopSignals::stopRequested, [] { QCoreApplication::exit(0); });
  // No display name: Qt would add it to every window's title, and an alarm
  // popup's title (camera, ROI, temperature) would not fit in its title bar.
  // The name stands in only for a window without a title of its own.
  QApplication::setApplicationName(QStringLiteral("YRA-Sentiv"));
  darktheme::applyToApplication(app);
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
    std::fflush(nullptr);
    ::_exit(rc);
  }
  return rc;
}
