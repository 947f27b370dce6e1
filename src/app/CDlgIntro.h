#pragma once

#include <QImage>
#include <QWidget>

// The start-up banner: a borderless picture shown while the view builds its
// windows and camera units. Owned by the view, deleted at the end of start-up.
class CDlgIntro : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidthPx = 636;
  static constexpr int kHeightPx = 172;

  explicit CDlgIntro(QWidget* parent = nullptr);

  // Centred on the work area's right and bottom edges (integer halves).
  void placeOnWorkArea(int workRight, int workBottom);

  // The banner picture, drawn once.
  static QImage bannerImage();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};
