#include "widgets/TitleBarWidth.h"

#include <QApplication>
#include <QFontMetrics>

namespace {

// The title bar's window icon and buttons with the window manager's padding
// round them, on both sides of a title drawn centred: openbox's default
// theme, which draws an iconify and a maximise box whatever the window asks,
// takes about 55 pixels on its wider side; xfwm4, metacity and fluxbox draw
// less for a window with a close box only.
constexpr int kTitleBarControlsPx = 120;

}  // namespace

int titleBarWidthPx(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kTitleBarControlsPx;
}
