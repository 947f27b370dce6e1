/*
 * Starts the Qt application, installs the message service, then shows the main window and runs the
 * event loop.
 */
#include <QApplication>

#include "app/CMainFrame.h"
#include "app/DemoCapture.h"
#include "app/QtMessageService.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("YRALumet"));
  QApplication::setApplicationDisplayName(QStringLiteral("YRA-Sentiv"));
  QtMessageService messages;
  setMessageService(&messages);

  CMainFrame frame;
  frame.show();
  armDemoCapture(&frame);
  const int rc = QApplication::exec();
  // `messages` is a local, so its pointer is withdrawn before it is destroyed.
  setMessageService(nullptr);
  return rc;
}
