#pragma once

#include <QByteArray>

// Without a display Qt's X11 platform ends the program with an abort and a
// text about reinstalling it. Checked before the application object is made:
// the X server the platform would use (the -display argument, else DISPLAY)
// is connected to once and let go.
namespace xdisplay {

// Empty when the program may go on: the server answered, or another
// platform was chosen (QT_QPA_PLATFORM or -platform, offscreen for tests).
// Otherwise the one line to tell the operator, without a line end.
QByteArray unavailableReason(int argc, char** argv);

}  // namespace xdisplay
