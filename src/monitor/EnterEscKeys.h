#pragma once

class QKeyEvent;

// The Enter and Esc rule shared by the camera list, the alarm popup and the
// camera grid: the focused control gets the key first (Qt delivers it there),
// and whatever it leaves stops at the window, so neither key ever closes or
// hides one of these windows.
namespace enteresc {

// True, with the event accepted, for a press of Enter, Return or Esc; the
// window's key handler then returns without passing the key on.
bool swallow(QKeyEvent& event);

}  // namespace enteresc
