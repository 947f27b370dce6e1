#include "widgets/WindowModal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>

#include "widgets/WindowManagerState.h"

namespace {

// Time for the window manager to deal with a window that closed.
constexpr int kSettleMs = 150;

struct Running {
  QPointer<QDialog> dialog;
  // Where the keyboard goes back to when the dialog closes.
  QPointer<QWidget> workedIn;
};

// Outermost first; a dialog closed while one opened after it still runs
// (its exec() returns only after the later one's) stays here, hidden.
std::vector<Running>& running() {
  static std::vector<Running> dialogs;
  return dialogs;
}

// `w`'s window and the windows it belongs to, nearest first.
std::vector<const QWidget*> windowChain(const QWidget* w) {
  std::vector<const QWidget*> chain;
  for (w = w ? w->window() : nullptr; w;
       w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
    chain.push_back(w);
  return chain;
}

bool partOf(const QWidget* w, const QDialog& dialog) {
  const std::vector<const QWidget*> chain = windowChain(w);
  return std::find(chain.begin(), chain.end(), &dialog) != chain.end();
}

// Qt's own rule for a window-modal dialog: it blocks every window that
// shares a window with the chain it belongs to, unless that window stands
// over the dialog.
bool blockedBy(const QWidget* w, const QDialog& dialog) {
  if (!w || partOf(w, dialog)) return false;
  const std::vector<const QWidget*> mine = windowChain(w);
  for (const QWidget* owner : windowChain(dialog.parentWidget()))
    if (std::find(mine.begin(), mine.end(), owner) != mine.end()) return true;
  return false;
}

bool isRunning(const QWidget* w) {
  return std::any_of(running().begin(), running().end(),
                     [w](const Running& r) { return r.dialog && r.dialog == w; });
}

void bringForward(QDialog& dialog) {
  dialog.raise();
  dialog.activateWindow();
}

QWidget* widgetOf(const QWindow* window) {
  if (!window) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == window) return w;
  return nullptr;
}

// The running dialogs share the popups' stay-on-top layer while the
// keyboard is theirs: a click on one in sight raises it over the popups
// there. When the operator turns to a window that stays usable (the second
// window, a set-up window, a popup), they go back to the normal layer, so
// that window can come in front of them; when the keyboard comes back to
// them, so do they. A click into a window that a dialog blocks hands the
// keyboard back to the dialog: the window manager gives it the keyboard
// first, and Qt hands it on only to a dialog of that window's own.
class LayerKeeper : public QObject {
 public:
  LayerKeeper() { connect(qApp, &QGuiApplication::focusWindowChanged, this, &LayerKeeper::follow); }

  // A dialog that opens stands in the layer already (its window flag).
  void opened() { above_ = true; }

 private:
  void follow(QWindow* focus) {
    QPointer<QDialog> open = runningDialog();
    QWidget* window = widgetOf(focus);
    if (!open || !window) return;  // the keyboard left the program: all stays
    if (blockedBy(window, *open)) {
      // Unless the keyboard has moved on by then (to a window that may have
      // it), as the window manager may hand it on again before this turn ends.
      QTimer::singleShot(0, open, [open, focus = QPointer<QWindow>(focus)] {
        if (open && open->isVisible() && focus && QGuiApplication::focusWindow() == focus)
          bringForward(*open);
      });
      return;
    }
    const bool dialogs = isRunning(window) || partOf(window, *open);
    if (dialogs == above_) return;
    above_ = dialogs;
    // Outermost first: each is raised as it comes, the innermost last, on top.
    for (const Running& r : running())
      if (r.dialog && r.dialog->isVisible()) windowmanager::keepAbove(*r.dialog, dialogs);
  }

  bool above_ = true;
};

std::unique_ptr<LayerKeeper>& layerKeeper() {
  static std::unique_ptr<LayerKeeper> keeper;
  return keeper;
}

// Each time the dialog shows: once it is mapped, the window manager is told
// it is no modal window, so that a click raises it (windowmanager::dropModal).
class RaisableByClick : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog && event->type() == QEvent::Show) {
      // The show event comes before the window is mapped.
      QTimer::singleShot(0, dialog, [dialog] { windowmanager::dropModal(*dialog); });
    }
    return false;
  }
};

// The window the operator works in as `dialog` opens: the active one, unless
// that is blocked (then the dialog blocking it); else the dialog's owner.
QWidget* workingWindow(const QDialog& dialog) {
  QWidget* active = QApplication::activeWindow();
  if (QDialog* open = runningDialog(); open && active && blockedBy(active, *open)) return open;
  if (active && active != &dialog) return active;
  return dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
}

void giveKeyboardBack(QWidget* window) {
  if (!window || !window->isVisible() || window->isMinimized()) return;
  if (QDialog* open = runningDialog(); open && blockedBy(window, *open)) window = open;
  // Asked even when Qt counts it active already, and once more when the
  // window manager has dealt with the closed window: it hands the keyboard
  // on from there by rules of its own (to the window it had before, a popup
  // or the second window), at times after this request.
  window->activateWindow();
  QTimer::singleShot(kSettleMs, window, [window] {
    if (window->isVisible() && !window->isActiveWindow() && !runningDialog())
      window->activateWindow();
  });
}

}  // namespace

QDialog* runningDialog() {
  for (auto it = running().rbegin(); it != running().rend(); ++it)
    if (it->dialog && it->dialog->isVisible()) return it->dialog;
  return nullptr;
}

bool forwardRunningDialog(const QWidget* opener) {
  QDialog* open = runningDialog();
  if (!open || partOf(opener, *open)) return false;
  bringForward(*open);
  return true;
}

int runWindowModal(QDialog& dialog) {
  Q_ASSERT(dialog.parentWidget());
  QWidget* const owner = dialog.parentWidget();
  const Qt::WindowFlags flags = dialog.windowFlags();
  if (QDialog* open = runningDialog(); open && blockedBy(owner, *open))
    dialog.setParent(open, flags);
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  dialog.setWindowModality(Qt::WindowModal);

  const QPointer<QDialog> guard(&dialog);
  const QPointer<QWidget> workedIn = workingWindow(dialog);
  running().push_back({guard, workedIn});
  if (!layerKeeper()) layerKeeper() = std::make_unique<LayerKeeper>();
  layerKeeper()->opened();
  RaisableByClick raisable;
  dialog.installEventFilter(&raisable);

  const int result = dialog.exec();

  if (guard) dialog.removeEventFilter(&raisable);
  running().erase(std::remove_if(running().begin(), running().end(),
                                 [&](const Running& r) { return !r.dialog || r.dialog == guard; }),
                  running().end());
  if (running().empty()) layerKeeper().reset();
  if (guard) {
    if (dialog.parentWidget() != owner) dialog.setParent(owner, flags);
    dialog.setWindowFlags(flags);
  }
  giveKeyboardBack(workedIn);
  return result;
}
