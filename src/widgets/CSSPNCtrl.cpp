/*
 * Paints a filled box with one centred line of text and reports mouse presses and releases as
 * plain integers. The setters store what was asked and schedule a repaint; those that affect the
 * text also mark the fitted font and caption as stale, as a resize does. fit() works these two out
 * again on first need, whether painting or a getter asks, so several changes in a row cost one
 * measurement.
 */
#include "widgets/CSSPNCtrl.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/ColorRef.h"

namespace {

// Faces tried after the one asked for: the Nanum faces carry Hangul and Latin.
const QStringList kFallbackFaces = {QStringLiteral("NanumGothic"),
                                    QStringLiteral("NanumBarunGothic"),
                                    QStringLiteral("DejaVu Sans")};

// An empty face name is left out so that the fallback faces lead the list. A size of zero or less
// keeps the default size, because Qt accepts only positive point sizes.
QFont toQFont(const PanelFont& panel) {
  QFont font;
  QStringList faces;
  if (!panel.name.isEmpty()) faces << panel.name;
  faces << kFallbackFaces;
  font.setFamilies(faces);
  font.setBold(panel.bold);
  if (panel.sizePoints > 0.0) font.setPointSizeF(panel.sizePoints);
  return font;
}

int buttonValue(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return CSSPNCtrl::LeftButton;
    case Qt::RightButton:
      return CSSPNCtrl::RightButton;
    case Qt::MiddleButton:
      return CSSPNCtrl::MiddleButton;
    default:
      return 0;
  }
}

// The values are bits and add up: Shift with Ctrl gives 1 | 2 = 3.
int shiftValue(Qt::KeyboardModifiers modifiers) {
  int shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= CSSPNCtrl::ShiftKey;
  if (modifiers & Qt::ControlModifier) shift |= CSSPNCtrl::ControlKey;
  if (modifiers & Qt::AltModifier) shift |= CSSPNCtrl::AltKey;
  return shift;
}

}  // namespace

CSSPNCtrl::CSSPNCtrl(QWidget* parent) : QWidget(parent) {
  // Qt no longer erases the background before painting, so paintEvent must fill the whole
  // rectangle or old pixels would stay.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFont(toQFont(panelFont_));
}

void CSSPNCtrl::setCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  fitted_ = false;
  update();
}

void CSSPNCtrl::setBackColor(std::uint32_t bgr) {
  if (bgr == backColor_) return;
  backColor_ = bgr;
  update();
}

void CSSPNCtrl::setForeColor(std::uint32_t bgr) {
  if (bgr == foreColor_) return;
  foreColor_ = bgr;
  update();
}

void CSSPNCtrl::setPanelFont(const PanelFont& font) {
  panelFont_ = font;
  setFont(toQFont(font));
  fitted_ = false;
  update();
}

void CSSPNCtrl::setShrinkToFit(bool on) {
  if (on == shrinkToFit_) return;
  shrinkToFit_ = on;
  fitted_ = false;
  update();
}

// No update() is needed, since Qt repaints a resized widget itself; only the fit has to be marked
// stale.
void CSSPNCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitted_ = false;
}

QFont CSSPNCtrl::captionFont() const {
  fit();
  return captionFont_;
}

QString CSSPNCtrl::shownCaption() const {
  fit();
  return shownCaption_;
}

void CSSPNCtrl::fit() const {
  if (fitted_) return;
  fitted_ = true;
  captionFont_ = font();
  shownCaption_ = caption_;
  // Without shrinking, the font and caption set just above are already the result.
  if (!shrinkToFit_ || caption_.isEmpty()) return;
  auto fits = [this](const QFont& f) {
    const QFontMetrics m(f);
    return m.horizontalAdvance(caption_) <= width() && m.height() <= height();
  };
  // Goes down in half-point steps: 9.0, 8.5 and so on to 6.0, with std::max landing exactly on the
  // limit from a size such as 6.2. A font that starts at or below the limit is not changed.
  double points = captionFont_.pointSizeF();
  while (!fits(captionFont_) && points > kSmallestPoints) {
    points = std::max(kSmallestPoints, points - 0.5);
    captionFont_.setPointSizeF(points);
  }
  // A caption that fits the width comes back unchanged. Only the width counts here, so one that is
  // merely too tall at the smallest size is not shortened.
  shownCaption_ = QFontMetrics(captionFont_).elidedText(caption_, Qt::ElideRight, width());
}

// Measures the full-size font, not the fitted one; otherwise a panel that had shrunk its text
// would ask for too little room.
QSize CSSPNCtrl::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(caption_) + 8, fm.height() + 6};
}

void CSSPNCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), colorref::toQColor(backColor_));
  painter.setPen(colorref::toQColor(foreColor_));
  fit();
  painter.setFont(captionFont_);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shownCaption_);
}

// The base handler is not called, so the press stays accepted and does not go on to the parent. Qt
// then sends the release here too, even from outside the panel, so its coordinates may be negative
// or beyond the size.
void CSSPNCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  emit mouseDown(buttonValue(event->button()), shiftValue(event->modifiers()), pos.x(), pos.y());
}

void CSSPNCtrl::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  emit mouseUp(buttonValue(event->button()), shiftValue(event->modifiers()), pos.x(), pos.y());
}
