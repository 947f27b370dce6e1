#include "monitor/DarkTheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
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

void applyToApplication(QApplication& app) {
  if (QStyleFactory::keys().contains(QStringLiteral("Fusion")))
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const QColor back = colorref::toQColor(kBackground);
  const QColor text = colorref::toQColor(kText);
  const QColor dimmed(0x80, 0x80, 0x80);
  QPalette pal;
  pal.setColor(QPalette::Window, back);
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
  pal.setColor(QPalette::AlternateBase, QColor(0x48, 0x48, 0x48));
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::Button, QColor(0x4A, 0x4A, 0x4A));
  pal.setColor(QPalette::ButtonText, text);
  pal.setColor(QPalette::ToolTipBase, QColor(0x30, 0x30, 0x30));
  pal.setColor(QPalette::ToolTipText, text);
  pal.setColor(QPalette::Highlight, QColor(0x2A, 0x5E, 0x8E));
  pal.setColor(QPalette::HighlightedText, Qt::white);
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
    pal.setColor(QPalette::Disabled, role, dimmed);
  app.setPalette(pal);
}

}  // namespace darktheme
