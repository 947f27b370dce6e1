/*
 * Paints the banner once into an image when the widget is constructed, so that each paint event
 * only copies that image to the screen. The drawing needs no widget, as bannerImage is static and
 * works from the fixed size alone.
 */
#include "app/CDlgIntro.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "app/CMainFrame.h"

CDlgIntro::CDlgIntro(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(bannerImage()) {
  // Showing the banner does not take the keyboard focus from the window that has it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kWidthPx, kHeightPx);
}

void CDlgIntro::placeOnWorkArea(int workRight, int workBottom) {
  // A work area of 1920 x 1040 puts the corner at 960 - 318 = 642 and 520 - 86 = 434.
  move(workRight / 2 - width() / 2, workBottom / 2 - height() / 2);
}

void CDlgIntro::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

QImage CDlgIntro::bannerImage() {
  QImage image(kWidthPx, kHeightPx, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient back(0, 0, kWidthPx, kHeightPx);
  back.setColorAt(0.0, QColor(0x14, 0x18, 0x22));
  back.setColorAt(1.0, QColor(0x30, 0x30, 0x38));
  p.fillRect(image.rect(), back);

  // A small thermal blob: the trade mark of the product.
  const QPointF hot(86, kHeightPx / 2.0);
  QRadialGradient heat(hot, 62);
  heat.setColorAt(0.0, QColor(0xFF, 0xFF, 0xE0));
  heat.setColorAt(0.2, QColor(0xFF, 0xD0, 0x30));
  heat.setColorAt(0.45, QColor(0xF0, 0x50, 0x20));
  heat.setColorAt(0.7, QColor(0x80, 0x10, 0x80));
  // The outermost stop is fully transparent, so the glow fades into the background without a
  // visible rim.
  heat.setColorAt(1.0, QColor(0x14, 0x18, 0x22, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(heat);
  p.drawEllipse(hot, 62, 62);

  QFont title(QStringLiteral("DejaVu Sans"));
  title.setBold(true);
  title.setPixelSize(52);
  p.setFont(title);
  p.setPen(QColor(0xEE, 0xEE, 0xEE));
  p.drawText(QRect(170, 22, kWidthPx - 190, 70), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("YRA-Sentiv"));

  QFont sub(QStringLiteral("NanumGothic"));
  sub.setPixelSize(18);
  p.setFont(sub);
  p.setPen(QColor(0xC8, 0xC8, 0xC8));
  p.drawText(QRect(172, 92, kWidthPx - 190, 28), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("열화상 카메라 온도 감시 시스템"));
  p.setPen(QColor(0x90, 0x90, 0x98));
  sub.setPixelSize(14);
  // The painter keeps its own copy of the font, so the new size counts only after it is set again.
  p.setFont(sub);
  p.drawText(QRect(172, 124, kWidthPx - 190, 24), Qt::AlignLeft | Qt::AlignVCenter,
             CMainFrame::documentTitle());

  p.setPen(QPen(QColor(0xF0, 0x50, 0x20), 3));
  p.drawLine(170, 90, kWidthPx - 24, 90);
  return image;
}
