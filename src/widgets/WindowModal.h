#pragma once

class QDialog;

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
// The dialog must have a parent: without one it would block nothing.
int runWindowModal(QDialog& dialog);
