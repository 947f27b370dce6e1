#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;
class CYRALumetView;
class IniFile;

// The settings window: shows the view's system-wide settings, and Apply
// copies every field into the view, writes its keys to the main settings
// file and closes the window. The login, the password change, the group
// names, the display-mode, shutter, light, ΔT batch and PLC test buttons and
// the SMS, DB and ΔT "Use" boxes act at once. Made anew for each opening (the
// light toggle starts at 0); Enter runs the login, Esc does nothing.
class CDlgSet : public QDialog {
  Q_OBJECT
 public:
  explicit CDlgSet(CYRALumetView& view, QWidget* parent = nullptr);

  // Fills every control from the view (also run by the constructor).
  void OnInitDialog();

  void OnBnClickedLogin();
  void OnBnClickedPwChange();
  void OnBnClickedApply();
  void OnBnClickedBrowse();
  void OnNMDblclkGroupList();
  void OnBnClickedEventRec();
  void OnBnClickedAlwaysRec();
  void OnBnClickedAutoShift();
  void OnBnClickedPlcUse();
  void OnBnClickedSiemensUse();
  void OnBnClickedSmsUse();
  void OnBnClickedDbUse();
  void OnBnClickedDeltaUse();
  // Display mode 0 thermal, 1 visible, 2 fusion, for the main grid or the
  // second window, on every camera, written at once.
  void SetDisplayMode(bool mainGrid, int mode);
  void OnBnClickedShutter();
  void OnBnClickedLight();
  void OnBnClickedBatchPoint();
  void OnBnClickedBatchSet();
  void OnBnClickedTestOn();
  void OnBnClickedTestOff();
  // Enables the gated controls for `level` and stores it as the access level.
  void EnableByLevel(int level);

  // Controls, by the setting they show (tests set them and call the handlers).
  QLineEdit* login = nullptr;
  QPushButton* loginButton = nullptr;
  QPushButton* pwChange = nullptr;
  QLineEdit* path = nullptr;
  QPushButton* browse = nullptr;
  QCheckBox* eRec = nullptr;
  QCheckBox* eRecIR = nullptr;
  QCheckBox* eRecCMOS = nullptr;
  QCheckBox* eRecCap = nullptr;
  QCheckBox* eRecLv1 = nullptr;
  QCheckBox* eRecLv2 = nullptr;
  QCheckBox* aRec = nullptr;
  QCheckBox* aRecIR = nullptr;
  QCheckBox* aRecCMOS = nullptr;
  QCheckBox* autoEraser = nullptr;
  QLineEdit* eraserPer = nullptr;
  QLineEdit* shift = nullptr;
  QCheckBox* shiftAuto = nullptr;
  QLineEdit* shiftSpeed = nullptr;
  QLabel* shiftSpeedUnit = nullptr;
  QLineEdit* shiftEnd = nullptr;
  QPushButton* mainMode[3] = {};
  QPushButton* subMode[3] = {};
  QPushButton* shutter = nullptr;
  QPushButton* light = nullptr;
  QCheckBox* dbUse = nullptr;
  QLineEdit* dbIP = nullptr;
  QLineEdit* dbPort = nullptr;
  QLineEdit* dbID = nullptr;
  QLineEdit* dbPW = nullptr;
  QLineEdit* dbName = nullptr;
  QCheckBox* deltaUse = nullptr;
  QLineEdit* deltaAllow = nullptr;
  QPushButton* batchPoint = nullptr;
  QPushButton* batchSet = nullptr;
  QTableWidget* groupList = nullptr;
  QLineEdit* delay = nullptr;
  QLineEdit* realarm = nullptr;
  QCheckBox* towerUse = nullptr;
  QCheckBox* errorView = nullptr;
  QCheckBox* smsUse = nullptr;
  QLineEdit* smsMax = nullptr;
  QLabel* smsMaxUnit = nullptr;
  QLineEdit* smsIP = nullptr;
  QLineEdit* smsPort = nullptr;
  QLineEdit* smsNum[5] = {};
  QLineEdit* smsData = nullptr;
  QCheckBox* plcUse = nullptr;
  QLineEdit* plcIP = nullptr;
  QLineEdit* plcDO = nullptr;
  QPushButton* testOn = nullptr;
  QPushButton* testOff = nullptr;
  QCheckBox* siemensUse = nullptr;
  QLineEdit* siemensIP = nullptr;
  QLineEdit* siemensDelay = nullptr;
  QLineEdit* siemensInterval = nullptr;
  QLineEdit* siemensCount = nullptr;
  QCheckBox* autoLight = nullptr;
  QCheckBox* autoLink = nullptr;
  QLineEdit* serverPort = nullptr;
  QComboBox* fontSize = nullptr;
  QComboBox* color = nullptr;
  QPushButton* apply[2] = {};

  // The gated groups, for the tests.
  const QList<QWidget*>& level1Controls() const { return level1_; }
  const QList<QWidget*>& level2Controls() const { return level2_; }

  // Where the database password's key lives.
  static QString databaseKeyFile(const CYRALumetView& view);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Apply's two halves: the keys it writes, and (once they are saved) the
  // same values put in effect.
  void WriteSettingsKeys(IniFile& ini, int alarmDelay, int repeat, const QString& dbPassword) const;
  void CopySettingsIntoView(int alarmDelay, int repeat, const QString& dbPassword);
  void buildControls();
  void fixSizeForEverySection();
  void FillGroupList();
  // The SMS, DB and ΔT fields are shown while their "Use" is on.
  void showSms(bool on);
  void showDb(bool on);
  void showDelta(bool on);
  void RefreshAfterGroupName();
  void sendToLinkedCameras(int command);
  QString protectedDatabasePassword() const;

  CYRALumetView& view_;
  int m_nLightToggle = 0;
  QList<QWidget*> level1_;
  QList<QWidget*> level2_;
  QList<QLabel*> labels_;  // the language-dependent ones, with their English texts
  QList<QString> english_;
};
