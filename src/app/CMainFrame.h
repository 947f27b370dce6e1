#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

#include "app/CYRALumetView.h"
#include "app/LockKeyState.h"
#include "monitor/ToolCommand.h"

class QAction;
class QLabel;
class QToolBar;

// The main window: the toolbar of the 17 commands, a status bar, no menu; its
// caption is the document title, " - " and the frame title. The status bar's
// Caps Lock, Num Lock and Scroll Lock panes show their names only while the
// key is on. It shows the main view and runs the view's shutdown when it is
// closed, while every window the shutdown releases still exists; closed from
// inside a dialog's loop it ends the application's loops instead, and the
// caller of exec() shuts down.
class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(QWidget* parent = nullptr);

  static QString documentTitle() { return QStringLiteral("Ver.1.9.9.1_PW.o3"); }
  static QString frameTitle() { return QStringLiteral("YRA-Sentiv"); }

  using LockKeySource = std::function<std::optional<LockKeyState>()>;
  // Where the lock panes read the keys (the X server's indicators unless
  // replaced); they are read again a few times a second.
  void setLockKeySource(LockKeySource source);
  void refreshLockIndicators();
  // Pane 0 Caps Lock, 1 Num Lock, 2 Scroll Lock.
  QLabel* lockIndicator(int pane) const { return lockPanes_[size_t(pane)]; }

  // The view becomes the central widget; the frame does not start it.
  void setView(CYRALumetView* view);
  CYRALumetView* view() const { return view_; }

  QAction* action(ToolCommand command) const { return actions_[size_t(command)]; }
  QToolBar* toolBar() const { return toolBar_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildToolBar();
  void buildStatusBar();

  QToolBar* toolBar_ = nullptr;
  std::array<QAction*, kToolCommands.size()> actions_{};
  std::array<QLabel*, 3> lockPanes_{};
  LockKeySource lockKeys_;
  QTimer lockTimer_;
  QPointer<CYRALumetView> view_;
};
