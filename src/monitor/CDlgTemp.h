#pragma once

#include <QDialog>

class CDlgLive;
class QLineEdit;
class QRadioButton;
class ViewRecord;

// Edits the levels and the mode of one ROI of one camera, in the ROI table of
// the camera's link; it writes no file (the set-up window's OK does). Can
// stretch the ROI over the whole sensor. ENABLE is never touched.
//
// Run modally by the set-up window's ROI list. UI thread only; the table is
// changed under the camera lock. A camera without a link, or an index out of
// range, leaves the dialog with nothing to change.
class CDlgTemp : public QDialog {
  Q_OBJECT

 public:
  CDlgTemp(ViewRecord& view, int camera, int roi, QWidget* parent = nullptr);

  // Caption and controls from the ROI (made by the constructor).
  void OnInitDialog();
  // "Monitoring Full screen": corners 0, 0, sensor width, sensor height, at once.
  void OnBnClickedFullScreen();
  // OK and Enter: levels and mode into the ROI, then close. A level whose
  // text holds no leading number is refused with a message: nothing changes
  // and the dialog stays open.
  void OnBnClickedOk();

  QLineEdit* warningEdit() const { return lv1_; }
  QLineEdit* dangerEdit() const { return lv2_; }
  QRadioButton* modeRadio(int mode) const { return mode_[mode]; }  // 0 MAX, 1 MIN, 2 AVG

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  CDlgLive* unit() const;

  ViewRecord& view_;
  const int m_nCamIndex;
  const int m_nRoiIndex;
  QLineEdit* lv1_ = nullptr;
  QLineEdit* lv2_ = nullptr;
  QRadioButton* mode_[3] = {};
};
