/*
 * Puts the whole application on one dark palette, drawn by Qt's Fusion style where that is
 * available.
 */
#include "app/DarkTheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

void applyDarkTheme(QApplication& app) {
  // Without Fusion the current style stays and only the palette changes.
  if (QStyleFactory::keys().contains(QStringLiteral("Fusion"))) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  }
  const QColor back(0x40, 0x40, 0x40);
  const QColor text(0xC8, 0xC8, 0xC8);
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
  // The calls above name no colour group and so set all of them, Disabled included; these three
  // must come after, or their grey would be overwritten.
  pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  app.setPalette(pal);
}
