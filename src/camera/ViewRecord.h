#pragma once

#include <QString>
#include <atomic>
#include <mutex>

#include "camera/DateTimeNames.h"
#include "camera/RecordingHealth.h"
#include "camera/SiemensLineData.h"

class CDlgLive;

// The SMS gateway settings ("SMS" section of the main settings file).
struct SmsSettings {
  int m_bUse = 0;                                    // USE
  QString m_strIP = QStringLiteral("192.168.0.30");  // IP
  int m_nPort = 8282;   // PORT: gateway port and local port of the socket
  QString m_strNum[5];  // NUM1 .. NUM5
  QString m_strData;    // DATA: shown and stored, sent by no link
  int m_nMax = 0;       // MAX: seconds after the popup
  // One flag for the whole program: after one camera's SMS no other is sent
  // until some popup is closed.
  std::atomic<int> m_bSent{0};
};

// The database connection settings ("DB" section). The connection objects
// themselves belong to the database link.
struct DatabaseLink {
  int m_bUse = 0;                                    // USE
  QString m_strIP = QStringLiteral("192.168.0.20");  // IP
  QString m_strPort = QStringLiteral("1433");        // PORT: stored, not used to connect
  QString m_strID;                                   // ID
  QString m_strPW;                                   // PW, as stored in the file (protected form)
  int m_bConnected = 0;
};

// The main view's data: every system-wide setting of the main settings file,
// the program paths, the link flags and the 200 camera units. The application's
// view derives from it and adds its windows and sockets; the camera engine sees
// only this record, through g_pViewRecord.
//
// Written on the UI thread. Fields that the cameras' workers read while the UI
// may change them are atomic; the record root is a text and is read through
// recordRoot() so that a worker never sees half of a new value.
class AlarmOutputs;

class ViewRecord {
 public:
  static constexpr int kCameraCount = 200;
  static constexpr int kGroupNames = 21;  // entry 0 is group 0 (no group) and stays empty
  static constexpr int kSetupWindows = 3;

  ViewRecord() = default;
  ViewRecord(const ViewRecord&) = delete;
  ViewRecord& operator=(const ViewRecord&) = delete;
  virtual ~ViewRecord() = default;

  // Fills the program folder and every path in it; the record root becomes the
  // folder with a trailing separator (it is used as a plain prefix).
  void initPaths(const QString& programFolder);

  QString recordRoot() const;
  // The program folder with a trailing separator; empty before initPaths.
  QString defaultRecordRoot() const;
  void setRecordRoot(const QString& root);

  // The information panel's clock names, set by its one-second tick and read
  // by the camera workers; both sides copy all three under one lock.
  void setDateTimeNames(const DateTimeNames& names);
  DateTimeNames dateTimeNames() const;

  int m_nServerPort = 1470;  // SERVER_PORT, used only at start-up
  int m_nWorkRight = 0;      // desktop work area, pixels
  int m_nWorkBottom = 0;
  const int m_nCameraCount = kCameraCount;  // never changes
  int m_nStartTicks = 0;

  QString m_strProgramFolder;           // without a trailing separator
  QString m_strIniPath;                 // YRALumet.ini
  QString m_strRoiPath;                 // YRALumetRoi.ini
  QString m_strEventPath;               // Event.ini
  QString m_strKestovPath;              // Kestov.exe, the set-up program
  QString m_strManualPath;              // Manual.pdf
  QString m_strVazedPath;               // VAZED.exe, the database search program
  QString m_strGroupName[kGroupNames];  // GROUP1 .. GROUP20
  QString m_strReportPath;              // Report.xlsx
  QString m_strAlarmWav;                // warning sound
  QString m_strAlarm2Wav;               // danger sound

  SmsSettings m_Sms;
  DatabaseLink m_Db;

  std::atomic<int> AccessLevel{0};  // 0, 1 or 2; never saved

  int m_nShift = 5;       // SHIFT: cameras per page step
  int m_bShiftAuto = 0;   // SHIFT_AUTO
  int m_nShiftSpeed = 5;  // SHIFT_SPEED, seconds
  int m_nShiftEnd = 200;  // SHIFT_END: cameras in use for paging, list and trend
  // PW: the level-1 password as stored in the file. Empty until the login code
  // puts the installation default in place.
  QString m_strPW;

  std::atomic<int> m_bERec{1};       // E_REC
  std::atomic<int> m_bERecIR{0};     // E_REC_IR
  std::atomic<int> m_bERecCMOS{0};   // E_REC_CMOS
  std::atomic<int> m_bERecCap{0};    // E_REC_CAP
  std::atomic<int> m_nERecLevel{2};  // E_REC_LEVEL: 1 warnings record too, 2 they do not
  std::atomic<int> m_nRealarm{60};   // REALARM, seconds
  std::atomic<int> m_nDelay{0};      // DELAY, seconds
  std::atomic<int> m_bARec{0};       // A_REC
  std::atomic<int> m_bARecIR{0};     // A_REC_IR
  std::atomic<int> m_bARecCMOS{0};   // A_REC_CMOS
  int m_bAutoEraser = 0;             // AUTOERASER
  float m_fEraserPer = 30.0f;        // ERASERPER, percent free

  std::atomic<int> m_bInspection{0};  // while 0 no camera raises an alarm; never saved
  std::atomic<int> m_bSetupInUse[kSetupWindows] = {};
  std::atomic<int> m_nEventCnt{0};              // EVENTCNT: next event-ring position
  std::atomic<int> m_bLink[kCameraCount] = {};  // camera i is meant to be linked
  // What the operator was last told of event-ring entries not being saved
  // (the ring, or the position after it); cleared by the next entry that is
  // saved whole (UI thread only).
  QString m_strEventRingFaultTold;
  // Whether the recorders' files are being written; the recorders report
  // each pass and tell the operator of each change (camera workers).
  RecordingHealth m_recordingHealth;

  std::atomic<int> m_bDeltaUse{0};   // DELTA_USE
  float m_fDeltaTotalAllow = 10.0f;  // DELTA_TOTAL_ALLOW
  int m_bTowerUse = 0;               // TOWER_USE
  int m_bErrorView = 0;              // ERROR_VIEW
  int m_nColor = 0;                  // COLOR: 0 white, 1 black, 2 red, 3 green
  int m_bAutoLink = 0;               // AUTOLINK
  int m_bNuvat = 0;                  // set by the presence of NUVAT
  // A PATH the last load could not use (written on Windows); the default root
  // is in use instead. Empty when the PATH was usable or absent.
  QString m_strRefusedRecordRoot;
  int m_nLang = 1;      // 1 Korean; the presence of LANG makes it 0
  int m_nFontSize = 0;  // FONTSIZE
  int m_bSubOpen = 0;   // SUBOPEN

  int m_bPlcUse = 0;                                    // PLC_USE
  QString m_strPlcIP = QStringLiteral("192.168.0.40");  // PLC_IP
  // Seconds without a sign of life of the PLC connection itself: something
  // read from it, or everything written to it taken by the module.
  int m_nPlcSilence = 0;

  int m_bSiemensUse = 0;                                    // SIMENS_USE
  QString m_strSiemensIP = QStringLiteral("192.168.0.50");  // SIMENS_IP
  int m_nLineSilence = 0;
  int m_nSiemensDelay = 30;     // SIMENS_DELAY, seconds
  int m_nSiemensInterval = 10;  // SIMENS_INTERVAL, seconds
  int m_nSiemensCount = 5;      // SIMENS_COUNT, samples per cycle
  SiemensLineData m_SiemensLine;

  int m_nMeterPort = 0;  // AMPERE/COM; 0 none

  QString m_strCheckerIP = QStringLiteral("192.168.0.60");  // TORVEX_IP
  int m_nCheckerPort = 1009;                                // TORVEX_PORT

  std::atomic<int> m_bLight{1};  // ETC/LIGHT: the camera light follows the alarm

  // ETC/VIEW: the main grid's layout code, held here until the grid takes it.
  int m_nLayoutCode = 1;

  // Unit i is camera index i; owned by whoever made them (the view), not here.
  CDlgLive* m_pLive[kCameraCount] = {};
  // Where the units' alarm actions go (set by the application; null: nowhere).
  AlarmOutputs* m_pAlarmOutputs = nullptr;

 private:
  mutable std::mutex m_rootLock;
  QString m_strRecordRoot;  // PATH
  mutable std::mutex m_namesLock;
  DateTimeNames m_names;
};

// The one main view record, set by the view when it starts and never changed;
// null before that. The camera engine reaches the settings through it.
extern ViewRecord* g_pViewRecord;
