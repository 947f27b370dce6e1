/*
 * Shows a label in two stored colours and turns mouse presses and releases into signals; both
 * setters go through applyColours().
 */
#include "app/InfoPanelField.h"

#include <QMouseEvent>

InfoPanelField::InfoPanelField(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  // Without this the label leaves its background unpainted and back_ does not show.
  setAutoFillBackground(true);
  applyColours();
}

QColor InfoPanelField::toColor(quint32 bgr) {
  // Red is the low byte: 0x0000FF gives (255, 0, 0).
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void InfoPanelField::setBackColor(quint32 bgr) {
  back_ = bgr;
  applyColours();
}

void InfoPanelField::setForeColor(quint32 bgr) {
  fore_ = bgr;
  applyColours();
}

void InfoPanelField::applyColours() {
  QPalette p = palette();
  p.setColor(QPalette::Window, toColor(back_));
  p.setColor(QPalette::WindowText, toColor(fore_));
  setPalette(p);
}

void InfoPanelField::mousePressEvent(QMouseEvent* event) {
  emit mouseDown();
  event->accept();
}

void InfoPanelField::mouseReleaseEvent(QMouseEvent* event) {
  emit mouseUp();
  event->accept();
}
