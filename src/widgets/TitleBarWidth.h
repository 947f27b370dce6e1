#pragma once

class QString;

// The width a top-level window needs for `title` to be read whole in the
// window manager's title bar, beside the bar's icon and buttons. Window
// managers draw titles in a bold face of about the application's size, so
// this is an estimate from that face. User-interface thread only.
int titleBarWidthPx(const QString& title);
