#pragma once

#include <QString>

#include "camera/UnitRecorder.h"

class CDlgLive;
class ViewRecord;

// The three recorders of one camera unit: EVENT (while the alarm is active and
// event recording is on), ALWAYS (continuous, while A_REC is on) and USER
// (while the operator asks for it). Each writes segments of at most
// kSegmentFrames frames under one base name hhmmss in
//   root + yyyymmdd/CAMn/{EVENT,ALWAYS,USER}/
// as .bin (thermal tenths), .avi (visible, XVID at 9 fps) and .ini (the ROI
// settings in force); an event also saves its two snapshots, marks its
// event-ring entry pending and has "ALARM" pushed to the Modbus clients.
//
// Install one per unit: unit.m_pRecorder = std::make_unique<CameraRecorder>().
// Called on the unit's worker with unit.m_lock held (the link's ROI table is
// read under that lock). A segment makes its folder below the record root
// when it is missing (never the root itself); a file that cannot be made when
// its segment starts (the folder cannot be made, the disk is full) is tried
// again, folder first, on each later pass of that segment. Nothing throws
// out; a frame that cannot be written is skipped. Every pass of an open
// segment is reported to the view's RecordingHealth, and a change of it is
// handed to the user-interface thread for the operator (AlarmOutputs).
class CameraRecorder : public UnitRecorder {
 public:
  static constexpr int kSegmentFrames = 1080;
  static constexpr double kVideoFramesPerSecond = 9.0;

  void RecordEvent(CDlgLive& unit, int alarmLevel) override;
  void RecordAlways(CDlgLive& unit) override;
  void RecordUser(CDlgLive& unit) override;

  // Appends the unit's tenths frame (width x height values) to the existing
  // .bin at `path`. False, and the frame skipped, when there is no tenths
  // buffer or the file cannot be opened.
  static bool AppendRawFrame(CDlgLive& unit, const QString& path);
  // Writes the unit's name, ROI count, delta-T allowance and the ROIs 0 to
  // count - 1 into the .ini named by unit.m_strInfoPath, section "CAM".
  static bool WriteRecordInfo(CDlgLive& unit);

 private:
  struct Kind;
  struct Place;

  void recordEvent(CDlgLive& unit, int alarmLevel);
  void record(CDlgLive& unit, Kind& kind, const Place& place);
  QString startSegment(CDlgLive& unit, Kind& kind, const Place& place);
  static bool videoWanted(const CDlgLive& unit, const Kind& kind);
  static bool beginBin(CDlgLive& unit, Kind& kind);
  static bool openVideo(CDlgLive& unit, Kind& kind);
  static void retryDueFiles(CDlgLive& unit, Kind& kind);
  static bool writeRecordInfo(CDlgLive& unit, const QString& path);
  // False when a file of the segment is missing or did not take the frame.
  bool appendPass(CDlgLive& unit, Kind& kind);
  static void reportPass(const Kind& kind, bool written);
  static void countPass(Kind& kind);
  static void close(Kind& kind);

  Kind eventKind(CDlgLive& unit, const ViewRecord& view);
  Kind alwaysKind(CDlgLive& unit, const ViewRecord& view);
  Kind userKind(CDlgLive& unit);
};
