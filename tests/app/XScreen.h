#pragma once

// What the window tests on a real X screen (scripts/x-screen: Xvfb with a
// window manager) see and do: the window manager's stacking, frames and
// keyboard, read from the server, and the operator's mouse and keys, sent
// with xdotool while the event loop runs on. Off X every reading is empty.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QWidget;

namespace xscreen {

// Whether the program runs on an X screen (the xcb platform).
bool onX();
// The window manager that scripts/x-screen runs (openbox, xfwm4, metacity,
// fluxbox), for messages and for what it draws round a window.
QString windowManager();

// Where a window's frame stands in the server's stacking, higher above; -1
// when it is not managed or not on the screen (minimised, hidden).
int stackIndex(const QWidget& w);
// Whether both are managed and `upper` stands above `lower`.
bool above(const QWidget& upper, const QWidget& lower);

// The frame the window manager puts round a window, as it writes it on the
// window (_NET_FRAME_EXTENTS): Qt's own idea of it can lag a mapping behind.
QMargins frameExtents(const QWidget& w);
// A window with its frame, on the screen.
QRect frameRect(const QWidget& w);
// The title bar that the window manager draws over a window.
QRect titleBar(const QWidget& w);

// Whether the window stands on the screen in its frame where the window
// manager put it: exposed, framed (a window shown full screen has a frame
// of nothing), and no longer moving.
bool settled(const QWidget& w);

// Whether the keyboard goes to the window: the server's input focus is it.
bool hasKeyboard(const QWidget& w);
// The title of the program's window that has the keyboard, for messages.
QString keyboardWindow();

// The program's windows on the screen that stand above `w` and overlap it.
std::vector<const QWidget*> windowsOver(const QWidget& w);
// A point of `w` in sight, that none of the program's windows stacked above
// it covers: on its title bar, clear of the bar's icon and buttons, where
// there is one; else inside it.
std::optional<QPoint> pointInSight(const QWidget& w);

// How wide the title text drawn in the window's title bar is on the screen,
// in pixels: a title cut short for want of room is narrower than the same
// title with room to spare. -1 when the bar cannot be read. The window
// manager draws a new title a moment after it is set.
int titleTextWidth(const QWidget& w);

// xdotool, as the operator's mouse and keyboard.
bool xdotool(const QStringList& arguments);
bool clickAt(QPoint global);
bool doubleClickAt(QPoint global);
// Keys by xdotool's names ("Return", "Escape").
bool pressKey(const QString& key);
bool typeText(const QString& text);

// The window brought in front with the keyboard by the window manager, as
// its window list does.
bool activateByWindowManager(const QWidget& w);

// A real click on the close box that the window manager draws at the right
// end of the title bar, once the window has settled.
bool clickCloseBox(const QWidget& w);
// The window minimised as its window manager minimises it, which some
// managers offer no box for on some windows.
bool minimiseByWindowManager(const QWidget& w);
// A click in the middle of `button`, once its window has settled.
bool clickButton(const QWidget& button);

// With YRALUMET_X_SHOTS set to a folder, a picture of the whole screen lands
// there under `name`.
void shot(const QString& name);

}  // namespace xscreen
