#include "app/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>

#include "app/CYRALumetView.h"
#include "app/ToolbarIcons.h"

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(documentTitle() + QStringLiteral(" - ") + frameTitle());
  buildToolBar();
  buildStatusBar();
  setStyleSheet(QStringLiteral(
      "QMainWindow { background: #404040; color: #C8C8C8; }"
      "QToolBar { background: #353535; border: none; border-bottom: 1px solid #2A2A2A;"
      " spacing: 2px; padding: 2px; }"
      "QToolBar::separator { background: #5A5A5A; width: 1px; margin: 4px 6px; }"
      "QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 3px; }"
      "QToolButton:hover { background: #4E4E4E; border-color: #6A6A6A; }"
      "QToolButton:pressed { background: #2A5E8E; }"
      "QStatusBar { background: #353535; color: #C8C8C8; }"
      "QStatusBar QLabel { color: #C8C8C8; padding: 0 6px; }"));
  resize(1280, 800);
}

void CMainFrame::buildToolBar() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("mainToolBar"));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(32, 32));
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
  addToolBar(Qt::TopToolBarArea, toolBar_);
  for (const ToolCommandInfo& info : kToolCommands) {
    if (info.separatorBefore) toolBar_->addSeparator();
    auto* a = new QAction(toolbarIcon(info.command), QString::fromLatin1(info.tip), this);
    a->setToolTip(QString::fromLatin1(info.tip));
    a->setData(info.id);
    toolBar_->addAction(a);
    actions_[size_t(info.command)] = a;
  }
}

namespace {

constexpr const char* kLockNames[] = {"CAP", "NUM", "SCRL"};
// Often enough that a pane follows a key press at once to the eye.
constexpr int kLockPollMs = 250;

}  // namespace

void CMainFrame::buildStatusBar() {
  statusBar()->showMessage(QStringLiteral("준비"));
  for (size_t i = 0; i < lockPanes_.size(); ++i) {
    auto* pane = new QLabel(this);
    // A pane keeps its width whether its name shows or not (the style sheet
    // pads it by 6 pixels on either side).
    pane->setMinimumWidth(
        pane->fontMetrics().horizontalAdvance(QString::fromLatin1(kLockNames[i])) + 16);
    statusBar()->addPermanentWidget(pane);
    lockPanes_[i] = pane;
  }
  lockKeys_ = readLockKeyState;
  connect(&lockTimer_, &QTimer::timeout, this, &CMainFrame::refreshLockIndicators);
  lockTimer_.start(kLockPollMs);
  refreshLockIndicators();
}

void CMainFrame::setLockKeySource(LockKeySource source) {
  lockKeys_ = std::move(source);
  refreshLockIndicators();
}

void CMainFrame::refreshLockIndicators() {
  // Unknown keys show as off: a name in the pane always means the key is on.
  const LockKeyState keys = (lockKeys_ ? lockKeys_() : std::nullopt).value_or(LockKeyState{});
  const bool on[] = {keys.capsLock, keys.numLock, keys.scrollLock};
  for (size_t i = 0; i < lockPanes_.size(); ++i) {
    const QString text = on[i] ? QString::fromLatin1(kLockNames[i]) : QString();
    if (lockPanes_[i]->text() != text) lockPanes_[i]->setText(text);
  }
}

void CMainFrame::setView(CYRALumetView* view) {
  view_ = view;
  setCentralWidget(view);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  event->accept();
  // Closed from inside a dialog's loop (a quit while the camera list's
  // address dialog is open): the windows that opened the dialog are still on
  // the stack and must not go now. Every loop ends instead, and main() runs
  // the shutdown once they have unwound.
  if (QThread::currentThread()->loopLevel() > 1) {
    QCoreApplication::exit(0);
    return;
  }
  if (view_) view_->Shutdown();
}
