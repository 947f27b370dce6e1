#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <vector>

#include "app/InfoPanelHost.h"
#include "camera/ViewRecord.h"
#include "links/CComPort.h"
#include "links/CoilWriter.h"
#include "links/DatabaseWorker.h"
#include "links/LinkPorts.h"

class CClientSock;
class CDlgChart;
class CDlgInfo;
class CDlgList;
class CDlgLiveSet;
class CDlgView;
class CDlgSubView;
class CDlgIntro;
class CSeverSock;
class CSeverSock2;
class CUdpSMS;
class QLabel;
class QTabBar;
class SignalDevice;
class SignalSender;
class TowerLamp;

// The main view: owner of every window, camera unit, socket and device for
// the life of the process, and the settings model (ViewRecord). Every other
// window reaches it through g_pMainView.
//
// Start-up: OnInitialUpdate, then the 11 ms staging timer; its second tick
// runs InitializeView, whose automatic-linking waits are single-shot timers,
// so the event loop keeps running and nothing is pumped in a nested loop.
// startupFinished() is emitted once every window is shown.
// Shutdown (Shutdown(), also run by the destructor): camera units first, then
// the windows they draw into, then sockets, PLC, serial port, lamp and signal
// device. Everything runs on the user-interface thread but the signal
// device's reports, which wait 20 ms each and are written by its worker.
class CYRALumetView : public QWidget, public ViewRecord, public InfoPanelHost {
  Q_OBJECT
 public:
  static constexpr int kLinkSlots = 5;

  explicit CYRALumetView(QWidget* parent = nullptr);
  ~CYRALumetView() override;

  // Before OnInitialUpdate: the fixed plant ports (tests move them) and the
  // two USB devices (tests hand in recording stand-ins).
  void setLinkPorts(const LinkPorts& ports) { m_ports = ports; }
  const LinkPorts& linkPorts() const { return m_ports; }
  void setPlantDevices(std::unique_ptr<TowerLamp> lamp, std::unique_ptr<SignalDevice> signal);
  // Before the first ConnectDatabase: the database link's times (tests
  // shorten a row's minute).
  void setDatabaseOptions(const DatabaseWorker::Options& options) { m_dbOptions = options; }

  void OnInitialUpdate();
  void OnTimer();  // the staging timer
  void InitializeView();
  void Shutdown();
  // For a process that is ending without the shutdown (the display is gone
  // and the toolkit exits): switches the PLC outputs, the lamp and the signal
  // device off, stops every camera's link, workers and recordings, gives the
  // database thread what is left of its 2 s, and leaves the windows alone.
  // Shutdown then does nothing.
  void StopForExit();
  // StopForExit on the main view, when called on its thread; then, when the
  // database thread is still held by the server, the process ends at once
  // with `exitCode`, without the rest of the exit (the log given a bounded
  // wait for its last lines).
  static void StopAtProcessEnd(int exitCode);
  bool startupComplete() const { return m_bStarted; }

  // The main settings file into this record and the units, then the level-2
  // password (SET/PW2).
  void LoadSettings();

  // Toolbar commands and what they share with other windows.
  void LinkAll();
  void Unlink();
  // Camera `camera` was unlinked (Unlink, the address dialog's Unlink): its
  // cells in both grids show no picture, no "Rec" and a dark title at once,
  // until a new link brings its frames.
  void ShowUnlinked(int camera);
  void SetInspection(bool on);
  void ToggleSubView();
  void FillGroupTabs();
  void OnTcnSelchangeTab(int index);
  // The main grid's layout (the grid stores it in ETC/VIEW).
  void SetGridLayout(int code);
  // A grid's double-click took `slot` for `camera` (openedFrom 0 main grid,
  // 1 second window): that set-up window shows the camera.
  void openSetupWindow(int slot, int camera, int openedFrom);
  // Set: hides the set-up windows and frees every slot, as their close box does.
  void HideSetupWindows();

  // The level-1 password (SET/PW), always written in its hashed form. Set:
  // the password dialog's OK, a fresh salt each time; an empty text clears
  // it, and with none stored no level-1 login succeeds. Rehash: the settings
  // window's Apply writes a clear-text value of an older file as its hash.
  // Set returns false, with the password unchanged, when it was not saved.
  bool SetLevel1Password(const QString& typed);
  void RehashLevel1Password();

  // PLC outputs: on, one coil; off, coils 0 to 7, 2 ms apart. Only on an
  // established connection: nothing is queued on a connection still being made.
  void PlcWriteCoil(bool on, int coil);

  // Closes the database connection there is and opens a new one on the
  // database thread; the UI thread does not wait. Once the server has
  // answered, the connected flag becomes 1 and the panel's DB field "LINK", or
  // the flag 0 (the field keeps its text). Rows go to the same thread
  // (InsertTemperature of the alarm outputs).
  void ConnectDatabase();
  DatabaseWorker* database() const { return m_pDatabase.get(); }
  // After Shutdown or StopForExit: the database thread was still inside the
  // driver, held by a server that does not answer, when the stop stopped
  // waiting for it.
  // The process must then end without the normal exit's clean-up, which
  // would close that connection from under the thread.
  bool databaseThreadHeld() const { return m_bDatabaseThreadHeld; }

  // The measuring-cycle frame of `line` to the Siemens controller, when that
  // connection exists; clears the line status text.
  void SendSiemensFrame(int line);
  // The input-line device's last message across the top of the form (item
  // 1201); a frame to the Siemens controller clears it.
  void SetLineStatus(const QString& text);
  QString lineStatus() const;
  // Where the alarm popups and the notices stand, in screen coordinates;
  // empty while the main window is hidden.
  QRect popupArea() const;
  QRect noticeArea() const;

  // InfoPanelHost.
  QString recordRoot() const override { return ViewRecord::recordRoot(); }
  int pageStep() const override { return m_nShift; }
  bool autoPageShift() const override { return m_bShiftAuto != 0; }
  int pageShiftSeconds() const override { return m_nShiftSpeed; }
  bool autoErase() const override { return m_bAutoEraser != 0; }
  float eraseBelowPercent() const override { return m_fEraserPer; }
  bool nuvat() const override { return m_bNuvat != 0; }
  int workAreaRight() const override { return m_nWorkRight; }
  int connectedCameraCount() const override;
  void pageMainGridBack(int step) override;
  bool pageMainGridForward(int step) override;
  void pageSubGridForward(int step) override;
  void returnGridsToFirstPage() override;
  void clearTrendPlots() override;
  void runPlantOutputs() override;
  // The camera workers read the names through the view record.
  void publishDateTimeNames(const DateTimeNames& names) override { setDateTimeNames(names); }

  // Windows.
  CDlgIntro* m_pDlgIntro = nullptr;
  CDlgChart* m_pDlgChart = nullptr;                // live trend
  CDlgList* m_pDlgList = nullptr;                  // camera list
  CDlgInfo* m_pDlgInfo = nullptr;                  // information panel
  CDlgView* m_pDlgView = nullptr;                  // camera grid
  CDlgSubView* m_pDlgSubView = nullptr;            // second monitoring window
  CDlgLiveSet* m_pDlgLiveSet[kSetupWindows] = {};  // set-up windows, one per slot
  QTabBar* m_pTabGroup = nullptr;                  // group tabs above the grid

  // Plant links.
  CSeverSock* m_pServer = nullptr;            // Modbus-TCP server
  CClientSock* m_pLinkSlot[kLinkSlots] = {};  // not owned: the server's clients
  CSeverSock2* m_pServer2 = nullptr;          // input-line server
  QPointer<CClientSock> m_pLineClient;        // not owned: the server's client
  CClientSock* m_pPlcClient = nullptr;
  CoilWriter m_plcCoils;  // the PLC's frames, in order, with the module's pauses
  CClientSock* m_pSiemensClient = nullptr;
  qint64 m_nSiemensBytesDropped = 0;  // what the Siemens controller sent, read and dropped
  CClientSock* m_pCheckerClient = nullptr;
  CUdpSMS* m_pSms = nullptr;
  CComPort m_ComPort;

  QString m_strPW2;  // SET/PW2: the level-2 password, stored hashed

 signals:
  void startupFinished();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  static constexpr size_t kCamerasPerLinkSlice = 25;
  void RelinkSlice(int generation, std::shared_ptr<const std::vector<int>> cameras, size_t from);
  int m_nLinkGeneration = 0;  // a new Link or an Unlink drops the old slices
  // The wait cursor of Link, shown until its last slice has run.
  void endLinkWaitCursor();
  bool m_bLinkWaitCursor = false;

  void OnLinkAccepted(int slot);
  void OnLinkClosed(int slot);
  void OnLineAccepted();
  void OnSocketReceive(int slot);
  void watchClient(CClientSock* socket);
  void ReadInputLine();
  // A new PLC connection, whose outputs go off once it stands; the old one,
  // if any, is closed after what waits for it (Link) or abandoned (the
  // silence watchdog).
  void connectPlc(bool abandonOld);
  // The PLC connection closed with nothing more sent (the watchdog): frames
  // not yet taken by the module are dropped, never delivered late.
  void abandonPlc();
  // Unlink's close: an all-off already under way on the connection goes to
  // its end first (its frames are one step), then the connection ends after
  // what was written, however late the module reads it; when frames never
  // left, it is abandoned as by abandonPlc.
  void unlinkPlc();
  // The stop's last word to the PLC: coils 0 to 7 off (on a connection still
  // being made once it stands, within a bounded wait), then the close.
  void switchPlcOffAndClose();
  // The stops' wait for the database thread, asked to stop at `askedAt`: what
  // is left of 2 s from then, so that the plant's own waits come out of it.
  void awaitDatabaseStop(std::chrono::steady_clock::time_point askedAt);
  void startLineServer();

  void startServers();
  void finishStartup();
  void placeChildWindows();
  void fitChildWindowsToForm();
  void dropClient(CClientSock*& client);
  void redrawGrid();
  // Once a run: a record root from the file that could not be used (and the
  // one used instead) is told to the operator.
  void TellRefusedRecordRoot();

  LinkPorts m_ports = LinkPorts::fromEnvironment();
  std::unique_ptr<AlarmOutputs> m_pViewOutputs;  // installed as m_pAlarmOutputs
  std::unique_ptr<DatabaseWorker> m_pDatabase;   // made by the first ConnectDatabase
  DatabaseWorker::Options m_dbOptions;
  std::unique_ptr<TowerLamp> m_pLamp;
  std::unique_ptr<SignalSender> m_pSignal;  // the signal device, written on its worker
  QTimer m_stageTimer;
  QLabel* m_pLineStatus = nullptr;
  bool m_bWaitCursor = false;
  bool m_bStarted = false;
  bool m_bShutDown = false;
  bool m_bRootRefusalTold = false;
  bool m_bDatabaseThreadHeld = false;
};

// The one main view, set by OnInitialUpdate; null before and after its life.
extern CYRALumetView* g_pMainView;
// The meter channel (0 to 3) the next second writes.
extern int g_nMeterChannel;
