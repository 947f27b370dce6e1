#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "review/ReplayEngine.h"
#include "review/ReviewDisplay.h"
#include "review/ReviewEventLog.h"
#include "review/ReviewRecording.h"

class CiPlotX;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class PictureFrame;
class ViewRecord;

// The review window: the event list, the ROI list, the trend plot, the two
// pictures and the replay buttons. Made on demand by the Review command and
// run modally. The replay clock is ReplayEngine, the pictures ReviewDisplay.
// User-interface thread only.
class CDlgReview : public QDialog {
  Q_OBJECT
 public:
  enum class FileDialogKind { OpenRecording, SaveEventText, SaveCsv };
  // Asks for a path; empty means Cancel. Tests replace the file dialogs.
  using PathChooser = std::function<QString(FileDialogKind)>;
  // The Excel report; the window hands itself to it.
  using ReportHandler = std::function<void(CDlgReview&)>;

  explicit CDlgReview(ViewRecord& view, QWidget* parent = nullptr);
  ~CDlgReview() override;

  void setPathChooser(PathChooser chooser) { chooser_ = std::move(chooser); }
  // The file dialog the default chooser runs for `kind`: filtered on the
  // recordings or the text, with an empty name box.
  static std::unique_ptr<QFileDialog> makeFileDialog(QWidget* parent, FileDialogKind kind);
  void setReportHandler(ReportHandler handler) { report_ = std::move(handler); }

  void OpenRecording(const QString& path);
  void OnLbnDblclkEventList();
  void OnBnClickedOpenFile();
  void OnBnClickedPlay();
  void OnBnClickedPrevFrame();
  void OnBnClickedNextFrame();
  void OnBnClickedSpeed(ReplaySpeed speed);
  void OnBnClickedDelete();
  void OnBnClickedMakeFile();
  void OnBnClickedReport();
  void OnCbnSelchangePalette(int index);
  void OnPlotChannelClicked(int channel);
  void DrawFrames();

  // What the report and the tests read.
  ReviewRecording& recording() { return rec_; }
  ReplayEngine& engine() { return engine_; }
  ReviewEventLog& eventLog() { return log_; }
  ReviewDisplay& display() { return display_; }
  CiPlotX& plot() { return *plot_; }
  QListWidget& eventList() { return *events_; }
  QTableWidget& roiList() { return *roiList_; }
  QCheckBox& csvBox() { return *csv_; }
  QComboBox& paletteBox() { return *palette_; }
  QPushButton& playButton() { return *play_; }
  QString deltaAllowanceText() const;
  PictureFrame& thermalPicture() { return *thermal_; }
  PictureFrame& visiblePicture() { return *visible_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void OnInitDialog();
  void ReadEventLog();
  // The listed entries' labels into the event list; a list that shows them
  // already is left alone, with the operator's selection.
  void ShowEventList();
  void FillRoiList();
  // Every text of the ROI list whole and every column in sight.
  void FitRoiList();
  QString choosePath(FileDialogKind kind);

  ViewRecord& view_;
  ReviewEventLog log_;
  ReviewRecording rec_;
  ReplayEngine engine_;
  ReviewDisplay display_;
  PathChooser chooser_;
  ReportHandler report_;

  QListWidget* events_ = nullptr;
  PictureFrame* thermal_ = nullptr;
  PictureFrame* visible_ = nullptr;
  QTableWidget* roiList_ = nullptr;
  CiPlotX* plot_ = nullptr;
  QLabel* deltaAllowance_ = nullptr;
  QCheckBox* csv_ = nullptr;
  QPushButton* play_ = nullptr;
  QComboBox* palette_ = nullptr;
};
