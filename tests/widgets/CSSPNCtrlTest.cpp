/*
 * Checks the panel through its public face: properties must read back as given, painting is judged
 * by counting pixels in a grabbed picture, and mouse events are sent straight to the widget and
 * compared with the signals they cause. The pixel tests compare colours by distance, because
 * antialiased glyph edges match neither the text nor the fill exactly.
 */
#include "widgets/CSSPNCtrl.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QMouseEvent>

#include <vector>

#include "platform/ColorRef.h"

namespace {

// Squared distance is enough for comparing; its largest value, 3 * 255 * 255 = 195075, fits an
// int.
int distance2(QColor a, QColor b) {
  const int dr = a.red() - b.red(), dg = a.green() - b.green(), db = a.blue() - b.blue();
  return dr * dr + dg * dg + db * db;
}

// Pixels nearer to the text colour than to the fill: text pixels, antialiased
// edges included.
int pixelsOf(const QImage& image, QColor text, QColor fill) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      // A tie counts as fill. With white on red, an edge pixel (255, 200, 200) is 6050 from white
      // and 80000 from red, so it counts as text.
      n += distance2(p, text) < distance2(p, fill) ? 1 : 0;
    }
  return n;
}

QImage picture(CSSPNCtrl& panel) {
  return panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(CSSPNCtrl, ColoursAndCaptionReadBackExactly) {
  CSSPNCtrl panel;
  // The XOR gives each pair two different values, so mixed-up properties would show: 0x000000FF
  // pairs with 0x00FFFF00. The last value has its top bit set, which must survive too.
  for (std::uint32_t colour : {0x00404040u, 0x000000FFu, 0x00696969u, 0u, 0x80000005u}) {
    panel.setBackColor(colour);
    panel.setForeColor(colour ^ 0x00FFFFFFu);
    EXPECT_EQ(panel.backColor(), colour);
    EXPECT_EQ(panel.foreColor(), colour ^ 0x00FFFFFFu);
  }
  panel.setCaption(QStringLiteral("12 창고 입구"));
  EXPECT_EQ(panel.caption(), QStringLiteral("12 창고 입구"));
}

TEST(CSSPNCtrl, DrawsTheCaptionInTheForeColourOnTheBackColour) {
  CSSPNCtrl panel;
  panel.resize(120, 30);
  panel.setBackColor(0x000000FF);  // red
  panel.setForeColor(0x00FFFFFF);
  // Red is the low byte of the value; read the other way round, this would be blue.
  EXPECT_EQ(picture(panel).pixelColor(2, 2), QColor(255, 0, 0));
  const QColor red(255, 0, 0);
  EXPECT_EQ(pixelsOf(picture(panel), Qt::white, red), 0);

  panel.setCaption(QStringLiteral("Rec"));
  EXPECT_GT(pixelsOf(picture(panel), Qt::white, red), 10);
  panel.setForeColor(0x00696969);
  // The new grey is 44550 from red but 67500 from white, so even solid text pixels no longer count
  // as white.
  EXPECT_EQ(pixelsOf(picture(panel), Qt::white, red), 0);
  EXPECT_GT(pixelsOf(picture(panel), colorref::toQColor(0x00696969), red), 10);
}

TEST(CSSPNCtrl, FontReadsBackAndMissingFacesFallBackToHangul) {
  if (!QFontDatabase::families().contains(QStringLiteral("NanumGothic")))
    GTEST_SKIP() << "fonts-nanum is not installed";
  CSSPNCtrl panel;
  const PanelFont asked{QStringLiteral("No Such Face 0x17"), true, 15.0};
  panel.setPanelFont(asked);
  EXPECT_EQ(panel.panelFont(), asked);

  // QFontInfo tells the face really matched, while panelFont() still returns the missing name that
  // was asked for.
  const QFontInfo info(panel.font());
  EXPECT_EQ(info.family(), QStringLiteral("NanumGothic"));
  EXPECT_TRUE(info.bold());
  EXPECT_DOUBLE_EQ(info.pointSizeF(), 15.0);
  EXPECT_TRUE(QFontMetrics(panel.font()).inFontUcs4(U'경'));

  panel.resize(200, 40);
  panel.setBackColor(0x00404040);
  panel.setForeColor(0x00FFFFFF);
  panel.setCaption(QStringLiteral("경보"));
  EXPECT_GT(pixelsOf(picture(panel), Qt::white, QColor(0x40, 0x40, 0x40)), 20);
}

TEST(CSSPNCtrl, ReportsMouseDownAndUpWithButtonShiftAndPosition) {
  CSSPNCtrl panel;
  panel.resize(100, 30);
  struct Event {
    bool down;
    int button, shift, x, y;
    // Lets the whole list be compared at once, so a missing, extra or misordered signal fails the
    // test.
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
  QObject::connect(&panel, &CSSPNCtrl::mouseDown, [&](int b, int s, int x, int y) {
    events.push_back({true, b, s, x, y});
  });
  QObject::connect(&panel, &CSSPNCtrl::mouseUp, [&](int b, int s, int x, int y) {
    events.push_back({false, b, s, x, y});
  });

  auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers mods,
                  QPoint pos) {
    // The held buttons include the pressed one on a press and none on a release, as Qt reports
    // them.
    QMouseEvent e(type, QPointF(pos), panel.mapToGlobal(QPointF(pos)), button,
                  type == QEvent::MouseButtonPress ? button : Qt::NoButton, mods);
    QCoreApplication::sendEvent(&panel, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier, {5, 6});
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier, {7, 8});
  send(QEvent::MouseButtonPress, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier,
       {50, 10});
  send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::AltModifier, {51, 11});
  // Left is 1 and right is 2. The shift value adds up 1 for Shift, 2 for Control and 4 for Alt, so
  // Shift with Control gives 3.
  EXPECT_EQ(
      events,
      (std::vector<Event>{
          {true, 1, 0, 5, 6}, {false, 1, 0, 7, 8}, {true, 2, 3, 50, 10}, {false, 2, 4, 51, 11}}));
}
