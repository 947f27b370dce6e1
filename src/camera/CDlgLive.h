#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <opencv2/core/mat.hpp>
#include <shared_mutex>
#include <vector>

#include "camera/AlarmPopupHandle.h"
#include "camera/CameraEvent.h"
#include "camera/CellPictureMaker.h"
#include "camera/MaskRect.h"
#include "camera/RoiSetting.h"
#include "camera/RoiStatistics.h"
#include "camera/SegmentFilesDue.h"
#include "camera/UnitRecorder.h"
#include "platform/WorkerThread.h"

class CameraLink;
class IniFile;
class ViewRecord;
class AviWriter;

// The camera processing unit of one camera index: the camera's settings, its
// link, worker, images, recorders and popup, and the results it publishes
// (extremes, ROI statistics, alarm and recording state). Windows reach it by
// camera index through the view's unit table.
//
// Threads: made, linked and destroyed on the UI thread; the unit's worker, the link's frame
// worker and the receive thread's OnFrameAlive (two atomic flags) also touch it. Data the
// worker reads or writes in a pass, and that windows copy, is guarded by
// `m_lock` (held by the worker for a pass, by others for a copy); the link
// shares the same lock. Single flags exchanged without the lock are atomic.
//
// Memory: all 200 units exist from start-up, linked or not, so the buffers
// that only a linked camera uses (tenths frame, JPEG buffer, images) are made
// by StartLink (the JPEG buffer and visible image at the first visible frame)
// and dropped by StopLink.
class CDlgLive : public QObject, public CameraEventSink {
  Q_OBJECT

 public:
  static constexpr int kJpegBytes = 368640;
  // Visible images are at most this wide (the camera reports 320 to 1600)
  // and, at any aspect the cameras make, no taller: a stream declaring more
  // is not decoded.
  static constexpr int kMaxVisibleSide = 1600;
  static constexpr int kTenthsCapacity = 640 * 480;
  static constexpr float kNoReference = 200.0f;
  static constexpr int kTickMs = 66;
  static constexpr int kDatabaseTickMs = 60000;
  static constexpr int kWatchdogTicks = 450;  // ticks without a camera event before a relink
  static constexpr int kCheckerBase = 700;    // checker switch value: camera index + 700
  static constexpr int kTicksPerSecond = 12;  // what the popup repeat and the SMS delay count
  static constexpr int kSoundTicks = 51;      // an alarm sound starts once every 51 ticks
  static constexpr int kSiemensTicks = 601;   // one Siemens alarm frame every 601 ticks
  // Popup count while no alarm is active: the next alarm raises its popup at once.
  static constexpr int kPopupIdle = 1000000;
  // A camera whose last frame is this old shows its cells as old.
  static constexpr int kStaleFrameMs = 2000;

  explicit CDlgLive(int cameraIndex, QObject* parent = nullptr);
  // Stops the worker and the link first, then drops the buffers they read.
  ~CDlgLive() override;

  // Arms the unit tick (66 ms, re-armed after each run) and the database tick
  // (60 s); sets the delta-T references to none and the mask enables to 0.
  // UI thread, once, after the settings and before the first link.
  void OnInitDialog();

  // Lifecycle (UI thread). Relink: StopLink, frame size from the sensor type,
  // StartLink, the ROI file (g_pViewRecord's path), database snapshots due,
  // all ROI results -100. StartLink makes the link (connected, or paired with
  // its mirror source) and the worker; StopLink stops the worker, closes the
  // recorders, deletes the link and drops the link-time buffers.
  void Relink();
  void StartLink();
  void StopLink();
  bool linked() const { return m_pLink != nullptr; }

  // From the link, on the UI thread: any code marks the camera alive.
  void OnCameraEvent(int code, int value) override;
  // From the link's receive path, for each completed frame: the same marks
  // as event 10, two atomic stores, so the tick's watchdog and the windows
  // see the camera alive without an event-loop turn per frame.
  void OnFrameAlive() override;

  // Timer dispatch: 0 the unit tick, 1 the database tick.
  void OnTimer(int timerId);
  // The unit tick, callable directly (tests drive it without waiting):
  // watchdog, then TickActions, then one wake-up of the worker; re-arms the
  // tick timer when OnInitDialog armed it.
  void OnUnitTick();
  // The tick's link watchdog: counts ticks without a camera event while the
  // view marks the camera linked and it has a port and an address; above 450
  // it relinks.
  void TickWatchdog();
  // The rest of the tick, after the watchdog: for a linked, connected camera
  // the manual range once per link, the drawing of its cells and the alarm
  // actions (popup, sound, Siemens frame; their counts reset when the alarm
  // ends); for every unit a pending event-ring entry and the SMS count. Sends
  // go through the view's AlarmOutputs, whose implementations queue them.
  void TickActions();
  // The database tick (ROI temperatures and snapshots); see TickActions.
  void LogRoiTemperatures();
  // The popup's close box (UI thread): the popup comes back after REALARM
  // more seconds of an alarm that lasts, its sound then starts at once, and
  // the program's one SMS-sent flag is cleared so that the next SMS of any
  // camera may go.
  void OnPopupClosed();

  // One worker pass (mirror copy, images, statistics, decision, alarm
  // actions, recordings). Runs on the unit's worker ("cam N unit"); tests
  // may call it directly while the worker is not linked or idle.
  void LiveThreadProc();
  // The pass's last step, after the lock is let go: the pictures of the
  // unit's grid cells, when a window asked for them (setCellPictureMaker).
  void MakeCellPictures();
  // What makes the cell pictures; shared with the windows that read them.
  // Set on the UI thread, taken by the worker for each pass.
  void setCellPictureMaker(std::shared_ptr<CellPictureMaker> maker);
  std::shared_ptr<CellPictureMaker> cellPictureMaker() const;
  // Steady-clock milliseconds, the time base of m_nLastFrameMs.
  static int64_t SteadyNowMs();
  // A frame came once, and none since kStaleFrameMs before `nowMs`.
  bool FrameIsStale(int64_t nowMs) const;
  // The statistics of the pass, under m_lock: temperature map, frame
  // extremes, mask image, the 20 ROI results and the tenths frame.
  void ComputeRoiStatistics();
  // The alarm decision of the pass, under m_lock: sets the alarm level;
  // returns 1 when the alarm is active after this pass. `roi` and
  // `temperature` are written only when the decision names an ROI.
  int CheckAlarmAndRecordEvent(int& roi, float& temperature);
  // Worker passes since the last StartLink (tests and diagnostics).
  unsigned long workerPasses() const { return m_worker.passes(); }
  // Unit ticks run since the unit was made (diagnostics: the load runs set
  // them against the ticks the 66 ms period schedules).
  unsigned long ticksRun() const { return m_nTicksRun; }
  // The database tick's period for units made from now on: 60 s. A test
  // sets a shorter one so that a "minute" passes while it watches.
  static void setDatabaseTickMs(int periodMs);

  bool timersArmed() const { return m_tickTimer.isActive() || m_dbTimer.isActive(); }

  // Reads this camera's section of the ROI file into `rois`, the ΔT
  // references and the masks, and sets the ROI count to the number of
  // enabled slots. The enabled masks move to the first mask slots and the
  // mask count becomes their number: every mask in force is one the editor
  // can select, whatever MASKCNT said. Needs the frame size (m_nWidth,
  // m_nHeight). Takes m_lock: call it without holding the lock.
  void LoadRoiSettings(const QString& roiPath, RoiSetting (&rois)[kRoiSlots]);
  // The same into the link's own table (what every relink does); nothing
  // while the unit has no link.
  void LoadRoiSettings(const QString& roiPath);

  // Fields in the order of the unit record.
  CameraLink* m_pLink = nullptr;  // owned; null while unlinked
  QString m_strIP;                // IP
  int m_nPort = 0;                // PORT; 0: not linked
  int m_nType = 0;                // TYPE: 80, 160, anything else 384 x 288
  QString m_strPos;               // POS: display name
  int m_bDual = 0;                // DUAL
  int m_nGroup = 1;               // GROUP 1 .. 20
  std::atomic<int> m_bConnected{0};
  int m_nRoiCnt = 0;  // ROICNT, replaced at every link
  const int m_nCamIndex;
  int m_nMainCell = -1;  // cell of the main grid, -1 none
  int m_nSubCell = -1;   // cell of the second window, -1 none
  float m_fMax = 0.0f;   // frame extremes, degrees
  float m_fMin = 0.0f;
  std::atomic<int> m_nAlarmLevel{0};  // 0 none, 1 warning, 2 danger, 3 delta T, 4 flame
  int m_bCopy = 0;                    // COPY: mirror camera
  int m_nCopySource = 0;              // unit whose frames a mirror takes
  std::atomic<int> m_bLightState{0};
  int m_nDO = 0;                  // DO: PLC output number
  int m_bModify = 0;              // written as MODIFY; nothing reads it
  int m_nOptionM = 0;             // OPTION_M: extreme markers
  int m_nOptionLV = 0;            // OPTION_LV: level labels
  int m_nOptionA = 0;             // OPTION_A: main grid display mode
  int m_nOptionA2 = 0;            // OPTION_A2: second window display mode
  int m_nOptionP = 0;             // OPTION_P: palette 0 .. 8
  int m_bAuto = 1;                // AUTO range
  float m_fManualL = 10.0f;       // MANUAL_L
  float m_fManualH = 70.0f;       // MANUAL_H
  float m_fEmissivity = 0.98f;    // OPTION_EP
  float m_fTransmission = 0.98f;  // OPTION_TA
  int m_nWidth = 0;               // frame size of the last link
  int m_nHeight = 0;
  std::atomic<int> m_nWatchdog{0};    // ticks since the last camera event
  std::vector<uint8_t> m_jpegBuffer;  // the last JPEG stream; made at the first visible frame
  uint64_t m_nVisibleDecoded = 0;     // number of the last visible image taken (decoded or refused)
  float m_fRoiMax[kRoiSlots] = {};
  float m_fRoiMin[kRoiSlots] = {};
  float m_fRoiAvg[kRoiSlots] = {};
  // The ROI counted at least one pixel on the last pass; one that counted
  // none shows -100 and raises no alarm.
  bool m_bRoiResult[kRoiSlots] = {};
  float m_fDeltaRef[kRoiSlots];  // DELTA_%d of the ROI file; kNoReference: none
  float m_fDeltaAllow = 10.0f;   // DELTA_ALLOW
  PixelPos m_ptRoiMax[kRoiSlots];
  PixelPos m_ptRoiMin[kRoiSlots];
  int m_nAlarmDelayCnt = 0;  // consecutive alarming passes
  std::atomic<int> m_bCheckerIdle{1};
  std::unique_ptr<AlarmPopupHandle> m_pPopup;  // set by the application
  int m_bEventCaptured = 0;
  int m_bEventRec = 0;
  QString m_strEventBin;
  QString m_strEventAvi;
  int m_bAlwaysRec = 0;
  QString m_strAlwaysBin;
  QString m_strAlwaysAvi;
  int m_bUserRec = 0;
  QString m_strUserBin;
  QString m_strUserAvi;
  QString m_strInfoPath;
  SegmentFilesDue m_eventDue;
  SegmentFilesDue m_alwaysDue;
  SegmentFilesDue m_userDue;
  // Last frame in tenths, row-major, width x height values; made (zeroed)
  // by StartLink, null while unlinked.
  std::unique_ptr<int16_t[], void (*)(void*)> m_pTenths;
  int m_nEventSegCnt = 0;
  int m_nAlwaysSegCnt = 0;
  int m_nUserSegCnt = 0;
  std::atomic<int> m_bUserRecRequest{0};
  int m_bPopupShown = 0;
  int m_nPopupCnt = 1000000;
  int m_bDbSnapshotPending = 1;
  std::atomic<int> m_bAlarmActive{0};
  std::atomic<int> m_bEventLogPending{0};
  int m_nAlarmRoi = 0;  // set by the decision when it names an ROI
  float m_fAlarmTemp = 0.0f;
  int m_nSmsCnt = 0;
  int m_nSoundCnt = 0;
  int m_nSiemensCnt = 0;
  QString m_strRecordBase;  // hhmmss of the current event recording
  // Day folder and base path (no extension) of that recording, fixed when it
  // started: its event-ring entry names them even after midnight.
  QString m_strRecordDate;
  QString m_strRecordPath;
  int m_bManualPending = 1;
  std::atomic<int> m_bInstantRequest{0};
  int m_nFlame = 0;    // FLAME: 0 none, 1 flame alarm, 2 (or 3) gated
  int m_nMaskCnt = 0;  // MASKCNT; replaced at every link by the number of enabled masks
  MaskRect m_Mask[kMaskSlots];
  int m_bMaskEnable[kMaskSlots] = {};
  cv::Mat m_matThermal;  // automatic-gain image, frame size
  cv::Mat m_matMask;     // non-zero where a mask covers the pixel
  cv::Mat m_matVisible;  // decoded visible frame (BGR)
  cv::Mat m_matJpeg;     // decoder input: a 1 x n view of m_jpegBuffer
  // Frames the worker's passes took since the link started (under m_lock):
  // a pass that finds no new frame leaves it, so the cells know there is
  // nothing new to draw.
  uint64_t m_nFrameNumber = 0;
  // When the worker took the last new frame (SteadyNowMs); 0 before the
  // first. Kept here rather than by the link so that it means "processed",
  // whichever thread receives the datagrams.
  std::atomic<int64_t> m_nLastFrameMs{0};
  std::unique_ptr<AviWriter> m_pEventWriter;
  std::unique_ptr<AviWriter> m_pAlwaysWriter;
  std::unique_ptr<AviWriter> m_pUserWriter;
  WorkerThread m_worker;                      // the unit worker with its wake-up and run flag
  std::unique_ptr<UnitRecorder> m_pRecorder;  // the unit's recordings; none: nothing recorded

  // The per-camera lock, shared with the link.
  std::mutex m_lock;

 signals:
  // The title panels of these cells (-1: none) turn grey (0x404040): the link
  // stopped, or the watchdog relinked a camera that is not answering.
  void cellTitlesGrey(int mainCell, int subCell);

 private:
  // Held shared by a mirror's copy while it reads another unit, and
  // exclusively by a unit's destructor while it leaves the view's table.
  static std::shared_mutex& UnitTableLock();

  void ResetAlarmDecision();
  void RunPass();
  // Counts the frame of this pass when the link's (or the mirror source's)
  // frame worker made a new one since the last pass. Under m_lock.
  void NoteFrame(uint64_t linkFrames);
  bool CopyFromMirrorSource(std::unique_lock<std::mutex>& own);
  void DecodeVisible(const CameraLink& link);
  void ApplyAlarmState(int result);
  void RunRecorders();
  void EmitGreyTitles();
  // The unit tick's steps (UI thread; no unit lock held on entry).
  void TickManualRange();
  void TickAlarmActions(ViewRecord& view);
  void RaisePopup(const ViewRecord& view);
  void TickSound(const ViewRecord& view);
  void TickSiemens(ViewRecord& view);
  void TickSms(ViewRecord& view);

  uint64_t m_nLinkFramesSeen = 0;      // the link's processed count at the last new frame
  uint64_t m_nMirrorSourceFrames = 0;  // the source's count, taken by the mirror copy
  mutable std::mutex m_cellMakerLock;  // guards m_pCellMaker only
  std::shared_ptr<CellPictureMaker> m_pCellMaker;

  QTimer m_tickTimer;
  QTimer m_dbTimer;
  bool m_bTicking = false;  // OnInitDialog ran: the tick re-arms itself
  unsigned long m_nTicksRun = 0;
};
