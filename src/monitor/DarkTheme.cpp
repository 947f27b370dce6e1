/*
 * Fills a QPalette with the shared dark colours and sets it on one window or on the whole
 * application. Both paths colour the roles for all groups first and dim the disabled text last,
 * since the reverse order would overwrite the dimmed text.
 */
#include "monitor/DarkTheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

#include "platform/ColorRef.h"

namespace darktheme {
namespace {

constexpr QPalette::ColorRole kTextRoles[] = {QPalette::WindowText, QPalette::Text,
                                              QPalette::ButtonText};

// Setting a role's colour sets it for every group, the disabled one too:
// the disabled text is set after it.
void setDisabledText(QPalette& palette) {
  const QColor dimmed = colorref::toQColor(kDisabledText);
  for (QPalette::ColorRole role : kTextRoles) palette.setColor(QPalette::Disabled, role, dimmed);
}

}  // namespace

void apply(QWidget& window) {
  const QColor back = colorref::toQColor(kBackground);
  const QColor text = colorref::toQColor(kText);
  // Starting from the window's own palette keeps the roles not named here, such as the highlight,
  // as they were.
  QPalette palette = window.palette();
  for (QPalette::ColorRole role :
       {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
    palette.setColor(role, back);
  for (QPalette::ColorRole role : kTextRoles) palette.setColor(role, text);
  setDisabledText(palette);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
}

void applyToApplication(QApplication& app) {
  // Where Fusion is missing the current style stays and only the palette changes. The application
  // takes ownership of the style it is given.
  if (QStyleFactory::keys().contains(QStringLiteral("Fusion")))
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const QColor back = colorref::toQColor(kBackground);
  const QColor text = colorref::toQColor(kText);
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
  // QColor takes red, green, blue, while the shared constants hold blue in the high byte: this
  // blue would be 0x8E5E2A as such a constant.
  pal.setColor(QPalette::Highlight, QColor(0x2A, 0x5E, 0x8E));
  pal.setColor(QPalette::HighlightedText, Qt::white);
  setDisabledText(pal);
  app.setPalette(pal);
}

}  // namespace darktheme
