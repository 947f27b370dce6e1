#include "widgets/TitleBarWidth.h"

#include <QApplication>
#include <QFontMetrics>

namespace {

// The title bar's window icon and its iconify, maximise and close buttons,
// with the window manager's padding round them (openbox's default theme
// takes about 90 pixels).
constexpr int kTitleBarControlsPx = 110;

}  // namespace

int titleBarWidthPx(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kTitleBarControlsPx;
}
