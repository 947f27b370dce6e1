#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

// Which window of the program stands above which, and where the keyboard
// goes: the one place that decides it.
//
// Every window of the program belongs to the main window, one level deep:
// the second window, the set-up windows, the alarm popups, the notice window
// and every dialog stay above the main window whatever the operator clicks
// there. All of them share one layer: what comes last, or what the operator
// clicks, stands in front. A window manager keeps an owned window above its
// owner by the owner named on the window when it is mapped (ICCCM's
// WM_TRANSIENT_FOR) and stacks the rest by the order of mapping and clicks,
// which every EWMH/ICCCM window manager does alike; the program asks for no
// layer and no state after a window is mapped. A dialog is owned by the main
// window too, not by the window that opened it: some managers raise a window
// owned by an owned window only among its owner's.
//
//  - An alarm popup or the notice window never takes the keyboard: its
//    window says it takes no input (ICCCM's input hint), so no window manager
//    gives it the keyboard when it shows, comes back or is clicked, and what
//    the operator types lands where he types. Their buttons and close boxes
//    answer the mouse. They have no minimise or maximise box; a popup that a
//    window manager minimises anyway comes back (AlarmWindow).
//  - A popup that shows comes out above whatever is open, a running dialog
//    included, as the newest window mapped, raised once it is on the screen.
//    A popup already shown is never raised again while a dialog runs: the
//    popups are put back in their cascade order only while no dialog runs
//    (mayRestack, dialogsEnded), and the notice window goes above them then
//    (popupsRestacked).
//  - A dialog runs modally over the window that opened it only (runWindowModal):
//    that window takes no input while the dialog runs, and a click into it
//    hands the keyboard to the dialog. Every other window (the popups, the
//    second window, the set-up windows) answers on. A dialog opens in front,
//    and a click on it brings it in front again. When it closes, the keyboard
//    goes back to the window the operator worked in.
//  - One dialog runs at a time: a command of another window that would open a
//    dialog or box brings the running one forward instead
//    (forwardRunningDialog).
//
// User-interface thread only.
namespace windoworder {

// The main window, which every other window of the program belongs to.
void setMainWindow(QWidget* main);
QWidget* mainWindow();

// The window the operator works in: the one with the keyboard, else the one
// that had it last and is still on the screen (a dialog that just closed
// has handed it back, or a window manager has not yet). Null when none.
QWidget* workingWindow();

// Shows the main window maximised by the window manager, framed and clear of
// any panel; without a window manager (a kiosk session, where maximising
// does nothing) it is sized to the screen instead.
void showMaximised(QWidget& main);

// What a window of the program without an owner of its own (no Qt parent)
// is, set once before it is first shown: it belongs to the main window.
enum class Role {
  Owned,        // a window of the program, as the second and set-up windows
  AlarmWindow,  // never takes the keyboard, no minimise or maximise box
};
// The window flags that make a window of `role`, with the title bar's
// buttons `buttons` (close and maximise boxes as the window needs).
Qt::WindowFlags flags(Role role, Qt::WindowFlags buttons = Qt::WindowCloseButtonHint);
// Names the main window as `window`'s owner to the window manager, whatever
// its Qt parent (which opened it, and positions and blocks with it). A window
// of a type the manager keeps above its owner (flags(), a dialog).
void belongToMainWindow(QWidget& window);

// Brings an alarm window that is shown but out of sight back: restored when
// a window manager minimised it, and the main window restored when that is
// minimised (the windows that belong to it go out of sight with it, and
// some managers minimise it along with any of them). The keyboard stays
// where it is.
void keepInSight(QWidget& window);

// Where the notice window stands: a part of the main window that the alarm
// popups leave free, so that a notice is read whole however many alarms are
// up (screen coordinates; empty while it is not on the screen).
void setNoticeArea(std::function<QRect()> area);
QRect noticeArea();

// Brings `window` in front with the keyboard, as the operator's own click
// would: the window manager is asked with the time of now, not of the last
// event the program saw, so that no manager takes the request for one made
// before the operator's latest click or key and refuses it.
void activate(QWidget& window);

// The frame the window manager draws round `window`, as it says on the
// window (EWMH); nothing before it has framed it, or off X. Read afresh:
// what Qt reckons before the manager has said may take in the invisible
// borders and shadow of a frame.
std::optional<QMargins> frameExtents(const QWidget& window);

// Whether the popups may be put back in their cascade order now: no dialog
// runs, so no popup that was already up comes above the dialog the operator
// answers.
bool mayRestack();

// Signals when the last running dialog has closed.
class Events : public QObject {
  Q_OBJECT
 public:
  static Events& instance();
 signals:
  void dialogsEnded();
  // The alarm popups were put back in their order, above the program's other
  // windows: the notice window, which must be read whole, goes above them.
  void popupsRestacked();
};

}  // namespace windoworder

// Runs `dialog` modally over its parent's window only and returns its result
// once it is closed. The event loop runs on inside, so the camera ticks,
// sockets and timers go on while the dialog is open.
//
// The dialog's parent window takes no input while it runs (a click into it
// hands the keyboard to the dialog; its close box does nothing); every other
// window keeps answering. A dialog whose parent window is blocked by a dialog
// already running goes over the running one instead, and takes its own
// parent back when it closes. When the dialog closes, the keyboard goes back
// to the window the operator worked in when it opened.
//
// The dialog must have a parent: without one it would block nothing.
int runWindowModal(QDialog& dialog);

// One dialog of the program at a time. While a dialog runs (on the screen)
// that `opener` is not part of (it is no window over that dialog), brings
// that dialog to the front with the keyboard and returns true: the command
// of `opener` that asked opens nothing. False when no dialog runs or when
// `opener` belongs to the running one, whose own dialogs nest over it.
bool forwardRunningDialog(const QWidget* opener);

// The dialog the operator answers now: the innermost one on the screen;
// null when none runs.
QDialog* runningDialog();
