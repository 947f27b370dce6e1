#pragma once

// When the display connection breaks (the X server ends, a logout), Qt's X11
// platform ends the process with exit(1) from inside the event loop, with no
// shutdown. exit() then destroys the process's globals in the reverse order
// of their making, and the ones made after start-up go first: among them the
// database driver's connections, whose close waits for the database thread
// (held by a server that does not answer) and the camera receive thread. Any
// stop left to exit() would come after them.
//
// Qt reports the broken connection (a warning) just before it calls exit(),
// from its event loop. install() watches the messages for that report and
// for nothing else: Qt's warning that the connection broke, on the window
// thread, while the display connection has indeed failed, runs `beforeExit`
// once, there and then, with every global still in place. Any other message,
// whoever logs it and whatever that caller holds, passes untouched, so the
// program is never re-entered from the middle of its own code. Every message
// is passed on as before, the report of the loss after the stop has run.
//
// An Xlib call of the window thread (Qt flushing its Xlib display) may find
// the loss first; Xlib's own handler then writes to standard error and calls
// exit(1) with no stop. install() puts a handler in its place that runs
// `beforeExit` (on the window thread, once), logs the loss and exits the same
// way.
// Window thread, once, after the QApplication.
namespace displayloss {

void install(void (*beforeExit)());

}  // namespace displayloss
