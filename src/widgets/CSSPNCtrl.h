#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>

// The font a panel is asked for. The face may be missing on this system (the
// stored names are Windows faces); the panel then draws with a Korean-capable
// face, so captions in Hangul always show.
struct PanelFont {
  QString name;
  bool bold = false;
  double sizePoints = 9.0;

  bool operator==(const PanelFont&) const = default;
};

// A caption and status field: a filled box with one centred line of text that
// reports mouse presses and releases. Colours are 0x00BBGGRR values and read
// back exactly as last set (the grids compare before repainting). Show, hide
// and geometry are the widget's own. User-interface thread only.
class CSSPNCtrl : public QWidget {
  Q_OBJECT

 public:
  // Button and shift values of the mouse events.
  enum Button { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
  enum Shift { ShiftKey = 1, ControlKey = 2, AltKey = 4 };

  explicit CSSPNCtrl(QWidget* parent = nullptr);

  void setCaption(const QString& caption);
  QString caption() const { return caption_; }

  // The top byte is kept for reading back but draws nothing.
  void setBackColor(std::uint32_t bgr);
  std::uint32_t backColor() const { return backColor_; }
  void setForeColor(std::uint32_t bgr);
  std::uint32_t foreColor() const { return foreColor_; }

  // Reads back what was asked, not the face that was found.
  void setPanelFont(const PanelFont& font);
  PanelFont panelFont() const { return panelFont_; }

  // A caption too wide or too tall for the panel is drawn in a smaller size
  // of its font (down to kSmallestPoints), and cut at its end with "…" only
  // when even that is too wide, so that its start stays readable. Off until
  // asked for: then the caption is centred whole or cut on both sides.
  void setShrinkToFit(bool on);
  // The font and the text the caption is drawn with.
  QFont captionFont() const;
  QString shownCaption() const;
  static constexpr double kSmallestPoints = 6.0;

  QSize sizeHint() const override;

 signals:
  void mouseDown(int button, int shift, int x, int y);
  void mouseUp(int button, int shift, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit() const;

  QString caption_;
  std::uint32_t backColor_ = 0x404040;
  std::uint32_t foreColor_ = 0xFFFFFF;
  PanelFont panelFont_;
  bool shrinkToFit_ = false;
  // The fitted font and text, made again after a change of caption, font or
  // size.
  mutable bool fitted_ = false;
  mutable QFont captionFont_;
  mutable QString shownCaption_;
};
