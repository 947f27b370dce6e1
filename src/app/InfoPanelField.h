#pragma once

#include <QLabel>

// A status field of the information panel: caption, back and fore colours
// (0x00BBGGRR values), font, mouse down and up. Stands in the place the panel
// control takes in the other windows.
class InfoPanelField : public QLabel {
  Q_OBJECT
 public:
  explicit InfoPanelField(QWidget* parent = nullptr);

  void setCaption(const QString& text) { setText(text); }
  QString caption() const { return text(); }
  void setBackColor(quint32 bgr);
  quint32 backColor() const { return back_; }
  void setForeColor(quint32 bgr);
  quint32 foreColor() const { return fore_; }

  static QColor toColor(quint32 bgr);

 signals:
  void mouseDown();
  void mouseUp();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void applyColours();

  quint32 back_ = 0x404040;
  quint32 fore_ = 0xC8C8C8;
};
