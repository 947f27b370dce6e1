#pragma once

#include <QDialog>

class CameraLink;
class CDlgLive;
class QLabel;
class ViewRecord;

// Lines the visible edges up with the thermal picture of a dual camera: the
// arrow and size buttons change the alignment held in the camera's link
// (every fused view reads it at its next redraw), Save sends it to the camera,
// and two buttons switch the camera's light.
//
// Run modally by the set-up window for a camera index. UI thread only. While
// the camera has no link every button does nothing.
class CDlgCmosSet : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kStepX = 3;  // pixels per horizontal press
  static constexpr int kStepY = 1;
  static constexpr int kStepSize = 1;

  CDlgCmosSet(ViewRecord& view, int camera, QWidget* parent = nullptr);

  // Handlers of the buttons (tests call them directly).
  void OnBnClickedUp();     // "▲": Y offset + 1
  void OnBnClickedDown();   // "▼": Y offset - 1
  void OnBnClickedLeft();   // "◀": X offset + 3
  void OnBnClickedRight();  // "▶": X offset - 3
  void OnBnClickedPlus();   // "+": size delta + 1
  void OnBnClickedMinus();  // "-": size delta - 1
  void OnBnClickedReset();
  // "RO%d,%d,%d" to the camera; a mirror camera's goes on the link of the
  // camera it mirrors.
  void OnBnClickedSave();
  void OnBnClickedLightOn();   // "LN" on the camera's own link
  void OnBnClickedLightOff();  // "LF" on the camera's own link

  // The fused picture with the current alignment, as the views draw it; null
  // while the camera has no link or no visible image yet.
  QLabel* preview() const { return preview_; }
  void refreshPreview();

 private:
  CDlgLive* unit() const;
  CameraLink* ownLink() const;
  void shift(int dx, int dy, int dSize);

  ViewRecord& view_;
  const int m_nCamIndex;
  QLabel* preview_ = nullptr;
};
