#pragma once

class QWidget;

// Requests to the window manager about a window on the screen, by its own
// protocol (the _NET_WM_STATE message): what Qt offers for a window's
// stacking is fixed when the window is mapped. Off X, or while the window is
// not on the screen, they do nothing. User-interface thread only.
namespace windowmanager {

// `window` is no modal window to the window manager, while Qt goes on
// treating it as one (its owner stays blocked). Told that a dialog is modal,
// openbox raises the dialog's owner in its place when the dialog is clicked
// or raised, and moves the owner's modal windows along only within the
// owner's layer: a dialog in the stay-on-top layer over an owner in the
// normal one never rose above the other windows of its layer.
void dropModal(QWidget& window);

// Puts `window` into the stay-on-top layer (`on`) and raises it there, or
// takes it back into the normal layer.
void keepAbove(QWidget& window, bool on);

}  // namespace windowmanager
