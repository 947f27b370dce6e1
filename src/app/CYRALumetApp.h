#pragma once

#include <QObject>
#include <QPointer>

#include "monitor/ToolCommand.h"

class CMainFrame;
class QWidget;

// The toolbar's command handlers. They reach the main view through
// g_pMainView; the second monitoring window's buttons call the same handlers
// (an object of their own, whose parent is that window). The dialogs they
// run go over the main window. UI thread.
class CYRALumetApp : public QObject {
  Q_OBJECT
 public:
  // Connects every toolbar action of `frame` (null: no toolbar, as in tests).
  explicit CYRALumetApp(CMainFrame* frame, QObject* parent = nullptr);

  void run(ToolCommand command);

  void OnLink();
  void OnUnlink();
  void OnInspection();
  void OnSet();
  void OnReview();
  void OnDbSearch();
  void OnSearch();
  void OnHelp();
  void OnSubwindow();
  void OnView(int layoutCode);

 private:
  QWidget* dialogParent() const;
  // One dialog at a time: while one runs that the command's window is not
  // part of, it comes to the front and the command opens nothing.
  bool dialogRunsElsewhere() const;

  QPointer<CMainFrame> frame_;
};
