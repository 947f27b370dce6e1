/*
 * Turns toolbar actions and the second window's buttons into calls on the main view. Both sources
 * enter through run(), which sends a command either to a grid layout or to its own handler. The
 * handlers share no state of their own and look up g_pMainView afresh, so a command that comes
 * before the view's start-up or after its shutdown does nothing. Handlers that open a dialog first
 * check that no other one is running.
 */
#include "app/CYRALumetApp.h"

#include <QAction>
#include <QDialog>

#include "app/CDlgSet.h"
#include "app/CMainFrame.h"
#include "app/CYRALumetView.h"
#include "camera/MatImage.h"
#include "monitor/CDlgInspectPW.h"
#include "platform/MessageService.h"
#include "platform/ShellOpen.h"
#include "review/CDlgReview.h"
#include "review/ReviewReport.h"
#include "widgets/WindowOrder.h"

CYRALumetApp::CYRALumetApp(CMainFrame* frame, QObject* parent) : QObject(parent), frame_(frame) {
  // Without a frame nothing is connected here; the owner connects its own signal to run(), as the
  // view does for the second window.
  if (!frame) return;
  for (const ToolCommandInfo& info : kToolCommands) {
    const ToolCommand command = info.command;
    // The command is captured by value because the lambda outlives the loop.
    connect(frame->action(command), &QAction::triggered, this, [this, command] { run(command); });
  }
}

void CYRALumetApp::run(ToolCommand command) {
  // Layout commands are recognised by a non-zero layoutCode in the table, so they need no case in
  // the switch below.
  for (const ToolCommandInfo& info : kToolCommands) {
    if (info.command == command && info.layoutCode != 0) return OnView(info.layoutCode);
  }
  switch (command) {
    case ToolCommand::Link:
      return OnLink();
    case ToolCommand::Unlink:
      return OnUnlink();
    case ToolCommand::Inspection:
      return OnInspection();
    case ToolCommand::Set:
      return OnSet();
    case ToolCommand::Subwindow:
      return OnSubwindow();
    case ToolCommand::Review:
      return OnReview();
    case ToolCommand::DbSearch:
      return OnDbSearch();
    case ToolCommand::Search:
      return OnSearch();
    case ToolCommand::Help:
      return OnHelp();
    default:
      return;
  }
}

// The frame pointer clears itself when the frame is destroyed; the view then stands in, and it may
// be null too.
QWidget* CYRALumetApp::dialogParent() const {
  if (frame_) return frame_;
  return g_pMainView;
}

bool CYRALumetApp::dialogRunsElsewhere() const {
  // The toolbar's window, or the second window whose buttons these are.
  const QWidget* opener = frame_ ? frame_.data() : qobject_cast<const QWidget*>(parent());
  return forwardRunningDialog(opener ? opener : dialogParent());
}

void CYRALumetApp::OnLink() {
  if (g_pMainView) g_pMainView->LinkAll();
}

void CYRALumetApp::OnUnlink() {
  if (g_pMainView) g_pMainView->Unlink();
}

void CYRALumetApp::OnInspection() {
  if (!g_pMainView || dialogRunsElsewhere()) return;
  CDlgInspectPW dialog(g_pMainView->m_strPW, dialogParent());
  runWindowModal(dialog);
  // The view may have gone while the dialog was open (the window closed).
  if (!g_pMainView) return;
  if (!dialog.verified()) {
    messageBox(CDlgInspectPW::refusedText());
    return;
  }
  // The flag is read after the dialog closes, so the toggle works on the current state: 0 gives
  // SetInspection(true), 1 gives SetInspection(false).
  g_pMainView->SetInspection(g_pMainView->m_bInspection == 0);
}

void CYRALumetApp::OnSet() {
  // Before the set-up windows hide: one of them may hold the running dialog.
  if (!g_pMainView || dialogRunsElsewhere()) return;
  // Hiding also marks every set-up slot as free.
  g_pMainView->HideSetupWindows();
  CDlgSet dialog(*g_pMainView, dialogParent());
  runWindowModal(dialog);
}

void CYRALumetApp::OnReview() {
  if (!g_pMainView || dialogRunsElsewhere()) return;
  CDlgReview dialog(*g_pMainView, dialogParent());
  dialog.setReportHandler([](CDlgReview& review) {
    const ReportPictures pictures{qImageView(review.display().thermalReport()).copy(),
                                  qImageView(review.display().visibleReport()).copy(),
                                  ReviewReport::chartPicture(review.plot())};
    ReviewReport::MakeReport(review.recording(), pictures, g_pMainView->dateTimeNames(),
                             *g_pMainView);
  });
  runWindowModal(dialog);
}

void CYRALumetApp::OnDbSearch() {
  if (g_pMainView) shellOpen(g_pMainView->m_strVazedPath);
}

void CYRALumetApp::OnSearch() {
  if (g_pMainView) shellOpen(g_pMainView->m_strKestovPath);
}

void CYRALumetApp::OnHelp() {
  if (g_pMainView) shellOpen(g_pMainView->m_strManualPath);
}

void CYRALumetApp::OnSubwindow() {
  // The view also writes the new open or closed state to the settings file.
  if (g_pMainView) g_pMainView->ToggleSubView();
}

void CYRALumetApp::OnView(int layoutCode) {
  // The second window takes the main grid's layout code when it is next shown through
  // ToggleSubView().
  if (g_pMainView) g_pMainView->SetGridLayout(layoutCode);
}
