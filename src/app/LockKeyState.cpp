#include "app/LockKeyState.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

// The indicator's state by its XKB name; false when the keymap has no such
// indicator (a server without a Scroll Lock light, for one).
bool indicatorOn(Display* display, const char* name) {
  const Atom atom = XInternAtom(display, name, True);
  if (atom == None) return false;
  Bool on = False;
  if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
  return on != False;
}

}  // namespace

std::optional<LockKeyState> readLockKeyState() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return std::nullopt;
  LockKeyState state;
  state.capsLock = indicatorOn(display, "Caps Lock");
  state.numLock = indicatorOn(display, "Num Lock");
  state.scrollLock = indicatorOn(display, "Scroll Lock");
  return state;
}
