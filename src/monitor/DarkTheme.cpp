#include "monitor/DarkTheme.h"

#include <QPalette>
#include <QWidget>

#include "platform/ColorRef.h"

namespace darktheme {

void apply(QWidget& window) {
  const QColor back = colorref::toQColor(kBackground);
  const QColor text = colorref::toQColor(kText);
  QPalette palette = window.palette();
  for (QPalette::ColorRole role :
       {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
    palette.setColor(role, back);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, text);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
}

}  // namespace darktheme
