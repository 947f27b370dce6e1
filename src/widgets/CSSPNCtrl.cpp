#include "widgets/CSSPNCtrl.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ColorRef.h"

namespace {

// Faces tried after the one asked for: the Nanum faces carry Hangul and Latin.
const QStringList kFallbackFaces = {QStringLiteral("NanumGothic"),
                                    QStringLiteral("NanumBarunGothic"),
                                    QStringLiteral("DejaVu Sans")};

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

int shiftValue(Qt::KeyboardModifiers modifiers) {
  int shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= CSSPNCtrl::ShiftKey;
  if (modifiers & Qt::ControlModifier) shift |= CSSPNCtrl::ControlKey;
  if (modifiers & Qt::AltModifier) shift |= CSSPNCtrl::AltKey;
  return shift;
}

}  // namespace

CSSPNCtrl::CSSPNCtrl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFont(toQFont(panelFont_));
}

void CSSPNCtrl::setCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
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
  update();
}

QSize CSSPNCtrl::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(caption_) + 8, fm.height() + 6};
}

void CSSPNCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), colorref::toQColor(backColor_));
  painter.setPen(colorref::toQColor(foreColor_));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

void CSSPNCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  emit mouseDown(buttonValue(event->button()), shiftValue(event->modifiers()), pos.x(), pos.y());
}

void CSSPNCtrl::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  emit mouseUp(buttonValue(event->button()), shiftValue(event->modifiers()), pos.x(), pos.y());
}
