#pragma once

class QDialog;
class QWidget;

// Runs `dialog` modally over its parent's window only and returns its result.
//
// A dialog run with a bare exec() blocks every window of the program, the
// alarm popups included, so an alarm raised meanwhile could be neither seen
// over it nor closed. Window-modal, the dialog blocks the window that opened
// it (and the windows that window belongs to), as an owner window is disabled
// while its dialog runs; the alarm popups, which belong to no window, and the
// second monitoring window keep answering. The event loop runs on inside, so
// the camera ticks, sockets and timers go on while the dialog is open.
//
// While it runs and has the keyboard, the dialog shares the popups'
// stay-on-top layer: it opens above the popups, a popup that an alarm raises
// later comes out above it, and a click on any part of it in sight brings it
// above them again (the window manager raises a clicked window within its
// layer). Left in the normal layer, a dialog that opened over the main
// window, where the popups cascade, stayed under them whatever the operator
// clicked. When the operator turns to a window that stays usable (the second
// window, a set-up window), the dialog goes back to the normal layer so that
// window can come in front of it, until the dialog has the keyboard again.
//
// A dialog whose parent window is blocked by a dialog already running goes
// over the running one instead: a window-modal dialog blocks every earlier
// one of the windows it belongs to, so it would freeze the dialog the
// operator was answering. A click into a window that the running dialog
// blocks hands the keyboard back to the dialog. When the dialog closes, the
// keyboard goes back to the window the operator worked in when it opened.
//
// The dialog must have a parent: without one it would block nothing.
// User-interface thread only.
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
