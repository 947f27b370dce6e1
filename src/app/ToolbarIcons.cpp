/*
 * Paints the toolbar pictures with QPainter on a grid of 32 by 32 units. toolbarIcon asks
 * toolbarImage for two sizes; toolbarImage clears an image, scales the painter so that the grid
 * fills it, and passes it to the command's draw function. The draw functions work in grid units
 * and share helpers for pens, chain links, lenses and the count badge. Pen and brush carry over
 * from one step to the next and later shapes cover earlier ones, so the order of calls matters.
 */
#include "app/ToolbarIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

// Drawn on a 32 x 32 grid and scaled; colours chosen to read on the dark bar.
const QColor kInk(0xE6, 0xE6, 0xE6);
const QColor kGreen(0x4C, 0xD0, 0x6A);
const QColor kRed(0xF0, 0x55, 0x4A);
const QColor kAmber(0xF5, 0xB7, 0x2F);
const QColor kBlue(0x5A, 0xA9, 0xF0);
const QColor kCell(0x6E, 0x9C, 0xC8);

QPen pen(const QColor& c, qreal w) {
  return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The link is drawn around the origin after the painter is moved and turned. Save and restore keep
// that transform, and the pen and brush, from reaching the caller, which sets its own pen
// afterwards.
void chainLink(QPainter& p, const QPointF& centre, qreal angleDeg, const QColor& c) {
  p.save();
  p.translate(centre);
  p.rotate(angleDeg);
  p.setPen(pen(c, 3.0));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(-8, -4, 16, 8), 4, 4);
  p.restore();
}

void drawLink(QPainter& p) {
  // The centres are about 14.1 units apart and each link is 16 long, so the ends overlap by nearly
  // 2 and look joined.
  chainLink(p, {11, 21}, -45, kGreen);
  chainLink(p, {21, 11}, -45, kGreen);
  p.setPen(pen(kGreen, 3.0));
  p.drawLine(QPointF(13, 19), QPointF(19, 13));
}

void drawUnlink(QPainter& p) {
  // Here the centres are about 19.8 apart, which leaves a gap of nearly 4, less the pen width,
  // between the links.
  chainLink(p, {9, 23}, -45, kRed);
  chainLink(p, {23, 9}, -45, kRed);
  p.setPen(pen(kInk, 2.0));
  p.drawLine(QPointF(14, 10), QPointF(12, 6));
  p.drawLine(QPointF(18, 22), QPointF(20, 26));
  p.drawLine(QPointF(10, 14), QPointF(6, 12));
  p.drawLine(QPointF(22, 18), QPointF(26, 20));
}

void magnifier(QPainter& p, const QPointF& c, qreal r, const QColor& col) {
  p.setPen(pen(col, 3.0));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, r, r);
  // Slightly more than the cosine of 45 degrees (0.707), so the handle starts at the rim: for r =
  // 5 it begins 3.6 right of and below the centre.
  const qreal d = r * 0.72;
  p.setPen(pen(col, 4.0));
  p.drawLine(c + QPointF(d, d), c + QPointF(d + 7, d + 7));
}

void drawInspection(QPainter& p) {
  // A shield with a thermometer: the plant is being watched for heat.
  QPainterPath shield;
  shield.moveTo(16, 3);
  shield.lineTo(27, 7);
  shield.cubicTo(27, 19, 22, 25, 16, 29);
  shield.cubicTo(10, 25, 5, 19, 5, 7);
  shield.closeSubpath();
  p.setPen(pen(kAmber, 2.5));
  // Repeats the RGB of kAmber with an alpha of 60; change both together to keep fill and outline
  // matched.
  p.setBrush(QColor(0xF5, 0xB7, 0x2F, 60));
  p.drawPath(shield);
  p.setPen(pen(kRed, 3.0));
  p.drawLine(QPointF(16, 9), QPointF(16, 18));
  p.setBrush(kRed);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(16, 21), 3.5, 3.5);
}

void drawSet(QPainter& p) {
  // A gear.
  QPainterPath gear;
  const QPointF c(16, 16);
  const int teeth = 8;
  // Sixteen steps of 22.5 degrees alternate between radius 13 (tooth) and 9.5 (gap). Consecutive
  // steps share an angle, so the line to p0 is the flank: at i = 1 it drops from 13 to 9.5 at 22.5
  // degrees.
  for (int i = 0; i < teeth * 2; ++i) {
    const qreal a0 = (i * M_PI) / teeth;
    const qreal a1 = ((i + 1) * M_PI) / teeth;
    const qreal r = (i % 2 == 0) ? 13.0 : 9.5;
    const QPointF p0 = c + QPointF(std::cos(a0) * r, std::sin(a0) * r);
    const QPointF p1 = c + QPointF(std::cos(a1) * r, std::sin(a1) * r);
    if (i == 0)
      gear.moveTo(p0);
    else
      gear.lineTo(p0);
    gear.lineTo(p1);
  }
  gear.closeSubpath();
  // With the odd-even rule below, this circle inside the outline becomes a hole instead of being
  // filled.
  gear.addEllipse(c, 4.5, 4.5);
  gear.setFillRule(Qt::OddEvenFill);
  p.setPen(pen(kInk, 1.0));
  p.setBrush(QColor(0xB8, 0xC4, 0xCE));
  p.drawPath(gear);
}

// The cell count in a corner badge: 25, 36 and 49 cells look alike at 32 px.
void countBadge(QPainter& p, int cells) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  // The painter's scale applies to the font too: 10 grid units become 20 pixels in a 64-pixel
  // image.
  f.setPixelSize(10);
  p.setFont(f);
  const QString text = QString::number(cells);
  // Both widths end at x = 31 (15 + 16 and 20 + 11), so the badge keeps its corner for one digit
  // or two.
  const QRectF badge(cells >= 10 ? 15 : 20, 19, cells >= 10 ? 16 : 11, 12);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x20, 0x20, 0x20, 230));
  p.drawRoundedRect(badge, 3, 3);
  p.setPen(kAmber);
  p.drawText(badge, Qt::AlignCenter, text);
}

void drawGrid(QPainter& p, int rows, int cols) {
  const QRectF area(2, 2, 27, 24);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x22, 0x33, 0x44));
  p.drawRect(area);
  // Narrower gaps leave more for the cells of dense grids: with 7 columns a cell is (27 - 8 * 0.8)
  // / 7, about 2.9 wide, against 2.1 with a gap of 1.5.
  const qreal gap = rows >= 6 ? 0.8 : 1.5;
  const qreal w = (area.width() - gap * (cols + 1)) / cols;
  const qreal h = (area.height() - gap * (rows + 1)) / rows;
  p.setBrush(kCell);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      p.drawRect(QRectF(area.left() + gap + c * (w + gap), area.top() + gap + r * (h + gap), w, h));
    }
  }
  // The frame is drawn again without a fill, over the cells; the badge comes last so that it
  // covers both.
  p.setPen(pen(kInk, 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(area);
  countBadge(p, rows * cols);
}

void drawSubwindow(QPainter& p) {
  p.setPen(pen(kInk, 2.0));
  p.setBrush(QColor(0x33, 0x44, 0x55));
  p.drawRect(QRectF(3, 4, 18, 14));
  p.setBrush(QColor(0x2A, 0x5E, 0x8E));
  p.drawRect(QRectF(11, 13, 18, 14));
  p.setPen(pen(kBlue, 2.0));
  p.drawLine(QPointF(11, 16), QPointF(29, 16));
}

void drawReview(QPainter& p) {
  // A film strip with a play mark.
  p.setPen(pen(kInk, 2.0));
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawRect(QRectF(3, 6, 26, 20));
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  for (int i = 0; i < 5; ++i) {
    p.drawRect(QRectF(5 + i * 5, 7.5, 2.5, 2.5));
    p.drawRect(QRectF(5 + i * 5, 22, 2.5, 2.5));
  }
  QPolygonF play{{13, 11.5}, {13, 20.5}, {21, 16}};
  p.setBrush(kGreen);
  p.drawPolygon(play);
}

void database(QPainter& p, const QRectF& r) {
  p.setPen(pen(kInk, 1.6));
  p.setBrush(QColor(0x3C, 0x6E, 0xA0));
  const qreal eh = r.height() * 0.28;
  QPainterPath body;
  body.moveTo(r.left(), r.top() + eh / 2);
  body.lineTo(r.left(), r.bottom() - eh / 2);
  // QPainterPath takes degrees, counter-clockwise: from the left end through the bottom to the
  // right end. The path stays open at the top, where the ellipse covers it.
  body.arcTo(QRectF(r.left(), r.bottom() - eh, r.width(), eh), 180, 180);
  body.lineTo(r.right(), r.top() + eh / 2);
  p.drawPath(body);
  p.drawEllipse(QRectF(r.left(), r.top(), r.width(), eh));
  // Unlike arcTo above, drawArc counts in sixteenths of a degree.
  p.drawArc(QRectF(r.left(), r.top() + r.height() * 0.33, r.width(), eh), 180 * 16, 180 * 16);
}

void drawDbSearch(QPainter& p) {
  database(p, QRectF(3, 3, 17, 24));
  magnifier(p, {20, 19}, 5, kAmber);
}

void drawSearch(QPainter& p) {
  // A camera body with a magnifier: find and set up cameras.
  p.setPen(pen(kInk, 1.8));
  p.setBrush(QColor(0x50, 0x50, 0x50));
  p.drawRoundedRect(QRectF(3, 8, 18, 12), 2, 2);
  p.drawRect(QRectF(8, 5, 7, 3));
  p.setBrush(kBlue);
  p.drawEllipse(QPointF(12, 14), 3.5, 3.5);
  magnifier(p, {21, 20}, 5, kGreen);
}

void drawHelp(QPainter& p) {
  p.setPen(pen(kBlue, 2.5));
  p.setBrush(QColor(0x1E, 0x3A, 0x5A));
  p.drawEllipse(QPointF(16, 16), 12.5, 12.5);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  f.setPixelSize(19);
  p.setFont(f);
  p.setPen(kInk);
  p.drawText(QRectF(4, 4, 24, 24), Qt::AlignCenter, QStringLiteral("?"));
}

}  // namespace

QImage toolbarImage(ToolCommand command, int sizePx) {
  QImage image(sizePx, sizePx, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it is cleared before anything is drawn.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(sizePx / 32.0, sizePx / 32.0);
  // There is no default: a command without a case gives a fully transparent image.
  switch (command) {
    case ToolCommand::Link:
      drawLink(p);
      break;
    case ToolCommand::Unlink:
      drawUnlink(p);
      break;
    case ToolCommand::Inspection:
      drawInspection(p);
      break;
    case ToolCommand::Set:
      drawSet(p);
      break;
    case ToolCommand::View1:
      drawGrid(p, 1, 1);
      break;
    case ToolCommand::View4:
      drawGrid(p, 2, 2);
      break;
    case ToolCommand::View6:
      drawGrid(p, 2, 3);
      break;
    case ToolCommand::View9:
      drawGrid(p, 3, 3);
      break;
    case ToolCommand::View16:
      drawGrid(p, 4, 4);
      break;
    case ToolCommand::View25:
      drawGrid(p, 5, 5);
      break;
    case ToolCommand::View36:
      drawGrid(p, 6, 6);
      break;
    case ToolCommand::View49:
      drawGrid(p, 7, 7);
      break;
    case ToolCommand::Subwindow:
      drawSubwindow(p);
      break;
    case ToolCommand::Review:
      drawReview(p);
      break;
    case ToolCommand::DbSearch:
      drawDbSearch(p);
      break;
    case ToolCommand::Search:
      drawSearch(p);
      break;
    case ToolCommand::Help:
      drawHelp(p);
      break;
  }
  return image;
}

QIcon toolbarIcon(ToolCommand command) {
  QIcon icon;
  // Each size is painted afresh, not scaled from the other. QPixmap needs the application object,
  // so call this only once that exists.
  for (int size : {32, 64}) icon.addPixmap(QPixmap::fromImage(toolbarImage(command, size)));
  return icon;
}
