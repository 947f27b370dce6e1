#pragma once

#include <optional>

// The three lock keys as the keyboard's indicators show them.
struct LockKeyState {
  bool capsLock = false;
  bool numLock = false;
  bool scrollLock = false;

  bool operator==(const LockKeyState&) const = default;
};

// Reads the lock keys from the X server's keyboard indicators. Nothing on a
// platform without an X display (the offscreen one of the tests, Wayland):
// the state is then unknown rather than off. UI thread.
std::optional<LockKeyState> readLockKeyState();
