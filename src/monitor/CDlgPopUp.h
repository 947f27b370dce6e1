#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <opencv2/core/mat.hpp>

#include "camera/AlarmPopupHandle.h"

class CDlgLive;
class CellPictureBoard;
struct PopupPicture;
class CSSPNCtrl;
class PictureFrame;
class PopupCascade;
class QPushButton;
class ViewRecord;

// The alarm popup of one camera: names the camera, the ROI and the
// temperature in its title and banner, shows the live picture (thermal, or
// visible on request) with the alarm ROI and its hottest point marked, lists
// the ROIs at a level, and sends the alarm SMS on request. A modeless
// top-level window: showing it never blocks the user-interface thread.
//
// The picture is made by the camera's worker (CellPictureBoard) in the size
// and look the popup asks for while it is shown; the popup's timer only
// takes the newest and puts it on the screen.
//
// Stacking (windoworder): the popup belongs to the main window, as the
// second window does: it stays above the main window whatever the operator
// clicks there. It comes out above whatever is open when it shows, and is
// never raised again by a later alarm while it stays open. It never takes the
// keyboard, so keys typed elsewhere stay there, and no dialog blocks it: its
// close box and buttons answer while one is open. Minimised by a window
// manager, it still counts as shown and comes back at its next refresh.
// Where it stands and how it is stacked among the other popups is the
// shared PopupCascade's.
//
// Ownership: made by the application for a unit and handed to it (the unit's
// m_pPopup); the unit deletes it, before the windows at shutdown. It has no
// Qt parent, so nothing else deletes it, and it does not keep the
// application running when the main window closes. It reads the unit and the
// view record, which outlive it, and shares the cascade with the other
// popups. User-interface thread only.
class CDlgPopUp : public QWidget, public AlarmPopupHandle {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 99;
  // Where the picture stands once the window has been resized.
  static constexpr int kResizedPictureTop = 86;

  // Made hidden, thermal picture chosen. `cascade` is shared by the
  // program's popups; without one the popup has one of its own.
  CDlgPopUp(CDlgLive& unit, ViewRecord& view, std::shared_ptr<PopupCascade> cascade = {});
  // Clears the unit's popup shown flag and count and the program's SMS-sent
  // flag: a destroyed popup must not hold back another camera's SMS.
  ~CDlgPopUp() override;

  // AlarmPopupHandle: takes the alarm and shows the window on its place of
  // the cascade, above every window; shown already, the texts follow the
  // alarm and the window stays where it stands. The keyboard stays where it
  // is.
  void Raise(int cameraIndex, int roi, float temperature, int kind) override;

  // The window's handlers; the Qt events call them, tests may too.
  // Shown: picture size and images, the "CCD" button's state, title and
  // banner, the 99 ms timer. Hidden: images dropped, the unit's popup shown
  // flag and count cleared, timer stopped.
  void OnShowWindow(bool shown);
  // One refresh of the picture and the banner, from the newest picture the
  // camera's worker made (nothing new without one).
  void OnTimer();
  void OnBnClickedCcd();
  void OnBnClickedSendMessage();
  // The close box: what hiding resets, and the sound count and the SMS-sent
  // flag too (CDlgLive::OnPopupClosed).
  void OnClose();
  void OnSize();

  int camera() const { return camera_; }
  int roi() const { return roi_; }
  float temperature() const { return temperature_; }
  int kind() const { return kind_; }
  bool showVisible() const { return showVisible_; }
  bool timerActive() const { return timer_.isActive(); }
  // What the picture shows, as a BGR image (a copy); empty before the first
  // picture and once hidden.
  cv::Mat colourImage() const;
  CSSPNCtrl* banner() const { return banner_; }
  QPushButton* ccdButton() const { return ccd_; }
  QPushButton* sendButton() const { return send_; }
  PictureFrame* picture() const { return picture_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The banner and the picture after the window's size, before it shows.
  void fitContents();
  void makeImages();
  void releaseImages();
  // Tells the camera's worker what to draw (none while not shown).
  void askForPicture();
  QString levelBanner(const PopupPicture& picture) const;

  CDlgLive& unit_;
  ViewRecord& view_;
  CSSPNCtrl* banner_ = nullptr;
  QPushButton* ccd_ = nullptr;
  QPushButton* send_ = nullptr;
  PictureFrame* picture_ = nullptr;
  QTimer timer_;
  std::shared_ptr<CellPictureBoard> board_;
  std::shared_ptr<const PopupPicture> shown_;
  std::shared_ptr<PopupCascade> cascade_;

  int camera_ = 0;
  int roi_ = 0;
  float temperature_ = 0.0f;
  int kind_ = 0;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  bool showVisible_ = false;
};
