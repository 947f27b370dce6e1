#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class CDlgLive;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ViewRecord;

// Edits one camera's link settings (address, port, name, group, sensor type,
// visible camera, mirror mark), writes them to the camera's "CAM%d" section of
// the main settings file, and links or unlinks the camera on the spot.
//
// The camera list runs it modally for a camera index. UI thread only; the
// view record and its units outlive the dialog. An index without a unit
// leaves every button doing nothing but closing.
class CDlgIPSet : public QDialog {
  Q_OBJECT

 public:
  // Link ports reach P + 20000, so P stays at or below this.
  static constexpr int kMaxPort = 65535 - 20000;
  static constexpr int kPortBase = 32000;  // port proposal: base + last octet
  // The sensor types of the three type radios; "320" is the 384 x 288 sensor.
  static constexpr int kTypeRadios[3] = {80, 160, 320};

  CDlgIPSet(ViewRecord& view, int camera, QWidget* parent = nullptr);

  // Fills the controls from the unit (made by the constructor; callable again).
  void OnInitDialog();

  // Handlers; the buttons, the keys and the close box call them, tests may too.
  // A text that is not a usable address or port is refused with a message
  // and the dialog stays open with nothing changed.
  void OnBnClickedOk();      // save and close (also Enter)
  void OnBnClickedLink();    // save, link when there is a port and an address, close
  void OnBnClickedUnlink();  // unlink, close; the edits are dropped
  // While the port field holds no port (empty, 0 or no digits): proposes
  // 32000 + the last octet of the address.
  void OnEnSetfocusPort();

  // The keys to the main settings file, then the controls to the unit
  // (stopping it first when connected). False, with nothing changed, when the
  // address or the port is refused, or when the keys could not be saved (the
  // operator is told).
  bool SaveCameraSettings();
  // The camera's keys as the controls hold them to the main settings file, in
  // their fixed order; false when they could not be saved.
  bool WriteCameraSettings() const;

  // What shows the camera unlinked in the grids, run by Unlink once it has
  // stopped a connected camera.
  void setUnlinkShown(std::function<void(int camera)> show) { unlinkShown_ = std::move(show); }

  int cameraIndex() const { return m_nCamIndex; }
  QLineEdit* addressEdit() const { return ip_; }
  QLineEdit* portEdit() const { return port_; }
  QLineEdit* nameEdit() const { return name_; }
  QComboBox* groupBox() const { return group_; }
  QRadioButton* typeRadio(int i) const { return type_[i]; }  // 0: 80, 1: 160, 2: 320
  QCheckBox* dualCheck() const { return dual_; }
  QCheckBox* copyCheck() const { return copy_; }
  QCheckBox* modifyCheck() const { return modify_; }

  // Texts of the refusals.
  static const QString& addressRefusedText();
  static const QString& portRefusedText();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CDlgLive* unit() const;
  bool inputAccepted() const;
  // The stored type when no radio is checked or the checked one names the
  // stored sensor (384 under "320"); else the checked radio's type.
  int chosenType() const;
  // The radio (0 to 2) that names a stored type, -1 for none.
  static int typeRadioOf(int type);

  ViewRecord& view_;
  const int m_nCamIndex;
  QLineEdit* ip_ = nullptr;
  QLineEdit* port_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* group_ = nullptr;
  QRadioButton* type_[3] = {};
  QButtonGroup* types_ = nullptr;
  QCheckBox* dual_ = nullptr;
  QCheckBox* copy_ = nullptr;
  QCheckBox* modify_ = nullptr;
  std::function<void(int camera)> unlinkShown_;
};

// The port the dialog proposes for an address: 32000 + its last octet (the
// last one to three characters after the last dot within the final three);
// empty for an empty address.
QString proposedCameraPort(const QString& address);

// A dotted IPv4 text: four decimal parts of 0 to 255, nothing else.
bool isDottedIPv4(const QString& text);
