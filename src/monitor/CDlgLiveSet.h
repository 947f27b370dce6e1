#pragma once

#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <opencv2/core/mat.hpp>
#include <utility>

#include "monitor/RoiEditor.h"
#include "monitor/RoiEditorHost.h"
#include "monitor/SetupFrame.h"

class CDlgLive;
class CameraLink;
class CiPlotX;
class PictureFrame;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class ViewRecord;

// The set-up window of one camera: its live picture with the colour bar and
// the ROI trend, the ROI list and the ROI and mask editor, the display,
// range, radiometric and allowance settings, the camera's shutter, offset
// and light commands, manual recording, snapshots and the flame mode.
//
// The main view makes three of them hidden at start-up; a grid's double-click
// takes a free slot and calls Open. Each option writes its key of the
// camera's "CAM%d" section at once; the ROI and mask tables and the flame
// mode are saved by OK.
//
// The window keeps no pointer to the camera's link: the link goes whenever
// the camera is unlinked or reloaded, so every step looks it up again in the
// unit and skips what needs it when it is gone.
//
// Ownership: the view record and its units outlive the window. User-interface
// thread only; data shared with the unit's worker is copied or changed under
// the camera lock.
class CDlgLiveSet : public QWidget, private RoiEditorHost {
  Q_OBJECT

 public:
  // The picture's top-left corner in the window's client coordinates: the
  // editor measures mouse positions from it.
  static constexpr int kPictureLeft = RoiEditGeometry::kOriginX;
  static constexpr int kPictureTop = RoiEditGeometry::kOriginY;
  static constexpr int kPictureWidth = 640;
  static constexpr int kPictureHeight = 480;
  static constexpr int kBarWidth = 44;
  static constexpr int kRedrawMs = 33;
  static constexpr int kTrendChannels = 10;
  static constexpr float kNoCursorTemperature = RoiEditor::kNoTemperature;
  // Passes that must run after a show before the editor takes the mouse.
  static constexpr int kEditorWarmUpPasses = RoiEditor::kPassesBeforeMouse;

  // The mouse flags the editor compares, as the window messages carried them.
  static constexpr unsigned kMkLButton = 0x0001;
  static constexpr unsigned kMkRButton = 0x0002;
  static constexpr unsigned kMkShift = 0x0004;
  static constexpr unsigned kMkControl = 0x0008;
  static constexpr unsigned kMkMButton = 0x0010;

  explicit CDlgLiveSet(ViewRecord& view, QWidget* parent = nullptr);
  ~CDlgLiveSet() override;

  // The opener's steps after it took slot `slot`: hide, set the camera, the
  // slot and where it was opened from (0 main grid, 1 second window), show.
  void Open(int camera, int slot, int openedFrom);

  int cameraIndex() const { return m_nCamIndex; }
  int openedFrom() const { return m_nOpenedFrom; }

  // Option handlers (tests call them directly, as the controls do).
  void OnBnClickedCurrentT();
  void OnBnClickedSetT();
  void OnBnClickedIr();
  void OnBnClickedCmos();
  void OnBnClickedEem();
  void OnCbnSelchangePalette();
  void OnEnChangeIcpDo();
  void OnBnClickedApply();
  void OnBnClickedManualSet();
  void OnBnClickedOffsetSet();
  void OnBnClickedEmissivitySet();
  void OnBnClickedDeltaAllowSet();
  void OnBnClickedDeltaPoint();
  void OnBnClickedShutter();
  void OnBnClickedLightOn();
  void OnBnClickedLightOff();
  void OnBnClickedRecStart();
  void OnBnClickedCapture();
  void OnBnClickedCmosSet();
  void OnBnClickedOk();

  // Live view: one redraw pass (re-arms itself while shown), the picture and
  // colour bar of a pass (returning what they were drawn from), and the
  // trend's channel-click highlight.
  void OnTimer();
  SetupFrame RenderLiveImage();
  void OnPlotChannelClick(int channel);
  bool redrawRunning() const { return redrawTimer_.isActive(); }

  // ---- ROI and mask editor (CDlgLiveSetEditor.cpp) ----
  // Mouse entry points, in window client coordinates (picture origin at
  // kPictureLeft, kPictureTop) with the flags of mouseFlags().
  void OnLButtonDown(unsigned flags, QPoint at);
  void OnMouseMove(unsigned flags, QPoint at);
  void OnLButtonUp(unsigned flags, QPoint at);
  // Arrow keys and Delete; Delete has already gone to the focused control.
  void OnEditorKey(int key);
  void OnNMClickRoiList();
  void OnNMDblclkRoiList();
  void FillRoiList() override;
  void SaveRoiSettings();
  void OnBnClickedAllRoiDelete();
  void OnBnClickedRoiSave();
  void OnBnClickedRoiMode();
  void OnBnClickedMaskMode();
  // Overlays drawn into the pass's display image (picture size), masks first.
  void DrawMasks(cv::Mat& display, const SetupFrame& frame);
  void DrawRois(cv::Mat& display, const SetupFrame& frame);
  // ---- end of the editor's entry points ----

  // Editor state.
  int m_bEdit = 0;            // an item is selected for editing
  int m_nSelected = -1;       // slot of the table the mode names, -1 none
  int m_nGrabbedCorner = -1;  // -1 or 0 to 3
  QPoint m_ptCursor;          // in picture pixels
  float m_fCursorTemp = kNoCursorTemperature;
  int m_nPassesSinceShown = 0;
  double m_dTrendTime = 0.0;  // OLE date of the points of the last pass

  // The display image as last drawn (picture size, BGR); what Capture saves.
  const cv::Mat& displayImage() const { return m_matDisplay; }
  const cv::Mat& barImage() const { return m_matBarColour; }

  static unsigned mouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

  // Controls, by the captions the window shows.
  PictureFrame* picture() const { return picture_; }
  QLabel* sensorLabel() const { return sensor_; }
  CiPlotX* plot() const { return plot_; }
  QTableWidget* roiList() const { return roiList_; }
  QRadioButton* roiModeRadio() const { return roiMode_; }
  QRadioButton* maskModeRadio() const { return maskMode_; }
  QPushButton* allDeleteButton() const { return allDelete_; }
  QPushButton* roiSaveButton() const { return roiSave_; }
  QCheckBox* currentTCheck() const { return currentT_; }
  QCheckBox* setTCheck() const { return setT_; }
  QRadioButton* displayModeRadio(int mode) const {
    return displayMode_[mode];
  }  // 0 IR, 1 CMOS, 2 EEM
  QComboBox* paletteCombo() const { return palette_; }
  QCheckBox* applyCheck() const { return apply_; }
  QLineEdit* lowEdit() const { return low_; }
  QLineEdit* highEdit() const { return high_; }
  QPushButton* rangeSetButton() const { return rangeSet_; }
  QLineEdit* allowEdit() const { return allow_; }
  QPushButton* allowSetButton() const { return allowSet_; }
  QPushButton* pointButton() const { return point_; }
  QRadioButton* flameRadio(int mode) const { return flame_[mode]; }  // 0 미사용, 1 개별, 2 동시
  QPushButton* recButton() const { return rec_; }
  QPushButton* captureButton() const { return capture_; }
  QPushButton* lightOnButton() const { return lightOn_; }
  QPushButton* lightOffButton() const { return lightOff_; }
  QPushButton* shutterButton() const { return shutter_; }
  QPushButton* cmosSetButton() const { return cmosSet_; }
  QLineEdit* icpDoEdit() const { return icpDo_; }
  QLineEdit* emissivityEdit() const { return emissivity_; }
  QLineEdit* transmissionEdit() const { return transmission_; }
  QPushButton* emissivitySetButton() const { return emissivitySet_; }
  QLineEdit* offsetEdit() const { return offset_; }
  QPushButton* offsetSetButton() const { return offsetSet_; }
  QPushButton* okButton() const { return ok_; }

  // Runs modal dialogs (CMOS Set, the one-ROI dialog); tests replace it so
  // that nothing waits for a user.
  using ModalRunner = std::function<void(QDialog&)>;
  void setModalRunner(ModalRunner run) { runModal_ = std::move(run); }
  void runModal(QDialog& dialog);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog();
  void makeControls();
  void makePlot();
  void watchKeys(QWidget* widget);
  void OnShowWindow();
  void ApplyAccessLevel();
  // "Apply" checked and the limits editable and filled while the range is manual.
  void showRange(const CDlgLive& unit);
  void stopRedraw();
  // Frees the slot this window holds, once: another window may take it next.
  void releaseSlot();
  CDlgLive* unit() const;
  CameraLink* link() const;  // the unit's link now, or null
  int& displayModeField(CDlgLive& unit) const;
  void writeKey(const QString& key, const QString& text) const { writeKeys({{key, text}}); }
  // Writes keys of the camera's section of the main settings file in one
  // rewrite of the file.
  void writeKeys(std::initializer_list<std::pair<QString, QString>> keys) const;
  void setDisplayMode(int mode);
  void refuse(const QString& text) const;
  // The text in the window's language (Korean unless the settings hold LANG).
  QString language(const QString& korean, const QString& english) const;
  void sendLight(int command);

  ViewRecord& view_;
  int m_nCamIndex = 0;
  int m_nSlot = -1;  // -1 while the window holds no slot
  int m_nOpenedFrom = 0;

  // Live-view images: display (picture size, BGR), gradient (2 x 256, the
  // hottest row first), colour bar in grey and in colour (bar size).
  cv::Mat m_matDisplay;
  cv::Mat m_matGradient;
  cv::Mat m_matBarGrey;
  cv::Mat m_matBarColour;
  QTimer redrawTimer_;
  bool deliveringDelete_ = false;
  ModalRunner runModal_;

  PictureFrame* picture_ = nullptr;
  PictureFrame* bar_ = nullptr;
  QLabel* sensor_ = nullptr;
  CiPlotX* plot_ = nullptr;
  QTableWidget* roiList_ = nullptr;
  QButtonGroup* editorModeGroup_ = nullptr;
  QRadioButton* roiMode_ = nullptr;
  QRadioButton* maskMode_ = nullptr;
  QPushButton* allDelete_ = nullptr;
  QPushButton* roiSave_ = nullptr;
  QCheckBox* currentT_ = nullptr;
  QCheckBox* setT_ = nullptr;
  QButtonGroup* displayModeGroup_ = nullptr;
  QRadioButton* displayMode_[3] = {};
  QComboBox* palette_ = nullptr;
  QCheckBox* apply_ = nullptr;
  QLineEdit* low_ = nullptr;
  QLineEdit* high_ = nullptr;
  QPushButton* rangeSet_ = nullptr;
  QLineEdit* allow_ = nullptr;
  QPushButton* allowSet_ = nullptr;
  QPushButton* point_ = nullptr;
  QButtonGroup* flameGroup_ = nullptr;
  QRadioButton* flame_[3] = {};
  QPushButton* rec_ = nullptr;
  QPushButton* capture_ = nullptr;
  QPushButton* lightOn_ = nullptr;
  QPushButton* lightOff_ = nullptr;
  QPushButton* shutter_ = nullptr;
  QPushButton* cmosSet_ = nullptr;
  QLabel* icpDoLabel_ = nullptr;
  QLineEdit* icpDo_ = nullptr;
  QLineEdit* emissivity_ = nullptr;
  QLineEdit* transmission_ = nullptr;
  QPushButton* emissivitySet_ = nullptr;
  QLineEdit* offset_ = nullptr;
  QPushButton* offsetSet_ = nullptr;
  QPushButton* ok_ = nullptr;

  // ---- editor's private helpers (CDlgLiveSetEditor.cpp) ----
  // What the editor reads of this window.
  CDlgLive* editedUnit() override;
  int editorAccessLevel() const override;
  bool editorKorean() const override;
  bool editorMaskMode() const override;
  int editorPasses() const override;
  int editorPictureWidth() const override;
  int editorPictureHeight() const override;
  bool editorAsk(const QString& question) override;
  // Works on the editor state fields above.
  RoiEditor editor_{*this, m_bEdit, m_nSelected, m_nGrabbedCorner, m_ptCursor, m_fCursorTemp};
};
