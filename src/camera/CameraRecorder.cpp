#include "camera/CameraRecorder.h"

#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <memory>
#include <opencv2/imgcodecs.hpp>

#include "camera/AlarmOutputs.h"
#include "camera/AviWriter.h"
#include "camera/BinRecording.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/NativePath.h"
#include "camera/RecordPath.h"
#include "camera/ViewRecord.h"
#include "platform/IniFile.h"
#include "platform/TextNumber.h"
#include "platform/UiHandoff.h"

// One recorder's fields in the unit, and what the settings ask of it.
struct CameraRecorder::Kind {
  const QString& folder;
  int& open;
  QString& bin;
  QString& avi;
  int& count;
  std::unique_ptr<AviWriter>& writer;
  SegmentFilesDue& due;
  bool wantBin;
  bool wantVideo;
  // ALWAYS and USER end the .avi as soon as video is no longer asked for.
  bool releaseIdleWriter;
};

// Where a segment starting on this pass goes.
struct CameraRecorder::Place {
  QString root;  // ends with '/'
  DateTimeNames names;
  static Place now(const ViewRecord& view) {
    return {recordpath::normalisedRoot(view.recordRoot()), view.dateTimeNames()};
  }
  bool valid() const { return !root.isEmpty() && !names.date.isEmpty() && !names.time.isEmpty(); }
};

namespace {

// OpenCV reports failures by throwing cv::Exception; the worker must go on.
template <typename F>
bool guarded(F&& f) {
  try {
    return f();
  } catch (...) {
    return false;
  }
}

// An earlier snapshot of the same name belongs to an alarm of the same second
// and is kept.
void saveSnapshot(const cv::Mat& image, const QString& path) {
  if (image.empty() || QFileInfo::exists(path)) return;
  guarded([&] { return cv::imwrite(nativePath(path), image); });
}

// A call on the view's outputs, made on the user-interface thread; the
// outputs are looked up when it runs.
void postToOutputs(std::function<void(AlarmOutputs&)> call) {
  postToUi([call = std::move(call)] {
    if (g_pViewRecord && g_pViewRecord->m_pAlarmOutputs) call(*g_pViewRecord->m_pAlarmOutputs);
  });
}

}  // namespace

CameraRecorder::Kind CameraRecorder::eventKind(CDlgLive& unit, const ViewRecord& view) {
  return {recordpath::kEventFolder, unit.m_bEventRec,
          unit.m_strEventBin,       unit.m_strEventAvi,
          unit.m_nEventSegCnt,      unit.m_pEventWriter,
          unit.m_eventDue,          view.m_bERecIR != 0,
          view.m_bERecCMOS != 0,    false};
}

CameraRecorder::Kind CameraRecorder::alwaysKind(CDlgLive& unit, const ViewRecord& view) {
  return {recordpath::kAlwaysFolder, unit.m_bAlwaysRec,
          unit.m_strAlwaysBin,       unit.m_strAlwaysAvi,
          unit.m_nAlwaysSegCnt,      unit.m_pAlwaysWriter,
          unit.m_alwaysDue,          view.m_bARecIR != 0,
          view.m_bARecCMOS != 0,     true};
}

CameraRecorder::Kind CameraRecorder::userKind(CDlgLive& unit) {
  return {recordpath::kUserFolder,
          unit.m_bUserRec,
          unit.m_strUserBin,
          unit.m_strUserAvi,
          unit.m_nUserSegCnt,
          unit.m_pUserWriter,
          unit.m_userDue,
          true,
          true,
          true};
}

void CameraRecorder::RecordEvent(CDlgLive& unit, int alarmLevel) {
  guarded([&] {
    recordEvent(unit, alarmLevel);
    return true;
  });
}

void CameraRecorder::recordEvent(CDlgLive& unit, int alarmLevel) {
  const ViewRecord* view = g_pViewRecord;
  if (!view || !view->m_bERec) return;
  // E_REC_LEVEL 2 (the default) records from the danger level on.
  if (view->m_nERecLevel == 2 && alarmLevel == 1) return;
  const Place place = Place::now(*view);
  if (!place.valid()) return;

  if (view->m_bERecCap && !unit.m_bEventCaptured) {
    const QString base = recordpath::basePath(place.root, place.names.date, unit.m_nCamIndex,
                                              recordpath::kEventFolder, place.names.time);
    // Taken before the segment starts, into the folder it will use.
    recordpath::makeSegmentFolder(place.root, base);
    saveSnapshot(unit.m_matVisible, base + QStringLiteral("_CMOS.jpg"));
    saveSnapshot(unit.m_matThermal, base + QStringLiteral("_IR.jpg"));
    unit.m_bEventCaptured = 1;  // once per alarm; the alarm's end clears it
  }

  Kind kind = eventKind(unit, *view);
  bool written;
  if (!kind.open) {
    const QString base = startSegment(unit, kind, place);
    written = !kind.due.any();
    unit.m_strRecordBase = place.names.time;
    unit.m_strRecordDate = place.names.date;
    unit.m_strRecordPath = base;
    // Last, so that the tick finds the names of this segment.
    unit.m_bEventLogPending = 1;
    postToOutputs([](AlarmOutputs& outputs) { outputs.SendAlarmToLinks(); });
  } else {
    written = appendPass(unit, kind);
  }
  reportPass(kind, written);
  countPass(kind);
}

void CameraRecorder::RecordAlways(CDlgLive& unit) {
  guarded([&] {
    const ViewRecord* view = g_pViewRecord;
    if (!view) return false;
    Kind kind = alwaysKind(unit, *view);
    if (!view->m_bARec) {
      close(kind);
      return true;
    }
    record(unit, kind, Place::now(*view));
    return true;
  });
}

void CameraRecorder::RecordUser(CDlgLive& unit) {
  guarded([&] {
    const ViewRecord* view = g_pViewRecord;
    if (!view) return false;
    Kind kind = userKind(unit);
    if (!unit.m_bUserRecRequest) {
      close(kind);
      return true;
    }
    record(unit, kind, Place::now(*view));
    return true;
  });
}

void CameraRecorder::record(CDlgLive& unit, Kind& kind, const Place& place) {
  bool written;
  if (!kind.open) {
    if (!place.valid()) return;
    startSegment(unit, kind, place);
    written = !kind.due.any();
  } else {
    written = appendPass(unit, kind);
  }
  reportPass(kind, written);
  countPass(kind);
}

QString CameraRecorder::startSegment(CDlgLive& unit, Kind& kind, const Place& place) {
  const QString base = recordpath::basePath(place.root, place.names.date, unit.m_nCamIndex,
                                            kind.folder, place.names.time);
  unit.m_strInfoPath = base + QStringLiteral(".ini");
  kind.due = SegmentFilesDue{place.root, base};
  // The day's folders are made at the day change, but that one try may have
  // failed (the root not mounted yet, no inode left at midnight): a segment
  // makes what it needs, and goes on trying while it lasts.
  recordpath::makeSegmentFolder(place.root, base);

  // Paths of a kind that is not recorded are cleared, so that switching it on
  // halfway never appends to an older segment's file.
  kind.bin.clear();
  if (kind.wantBin) kind.due.bin = !beginBin(unit, kind);

  kind.avi.clear();
  kind.writer.reset();
  if (videoWanted(unit, kind)) {
    // A segment begun again within the same second continues that .avi, as
    // its .bin is continued: the ring and the review reach both by one name.
    kind.avi = base + QStringLiteral(".avi");
    kind.due.video = !openVideo(unit, kind);
  }

  kind.due.info = !WriteRecordInfo(unit);
  kind.open = 1;
  return base;
}

bool CameraRecorder::videoWanted(const CDlgLive& unit, const Kind& kind) {
  return kind.wantVideo && unit.m_bDual && !unit.m_matVisible.empty();
}

bool CameraRecorder::beginBin(CDlgLive& unit, Kind& kind) {
  const QString bin = kind.due.base + QStringLiteral(".bin");
  if (!guarded([&] { return binrecording::beginSegment(bin, unit.m_nWidth, unit.m_nHeight); }))
    return false;
  kind.bin = bin;
  return true;
}

bool CameraRecorder::openVideo(CDlgLive& unit, Kind& kind) {
  kind.writer = AviWriter::open(kind.avi, unit.m_matVisible.size(), kVideoFramesPerSecond);
  return kind.writer != nullptr;
}

// A file that could not be made at the segment's start is tried again, and
// when it can be made now it takes this pass's frame.
void CameraRecorder::retryDueFiles(CDlgLive& unit, Kind& kind) {
  SegmentFilesDue& due = kind.due;
  if (!due.any()) return;
  recordpath::makeSegmentFolder(due.root, due.base);
  if (due.bin && kind.wantBin) due.bin = !beginBin(unit, kind);
  if (due.video) {
    if (videoWanted(unit, kind))
      due.video = !openVideo(unit, kind);
    else if (kind.releaseIdleWriter)
      due.video = false;  // as an open writer would be released now
  }
  if (due.info) due.info = !writeRecordInfo(unit, due.base + QStringLiteral(".ini"));
}

bool CameraRecorder::appendPass(CDlgLive& unit, Kind& kind) {
  retryDueFiles(unit, kind);
  bool written = !kind.due.any();
  // A unit without its frame buffer or picture has nothing to write this
  // pass: no fault of the files.
  if (kind.wantBin && !AppendRawFrame(unit, kind.bin) && unit.m_pTenths) written = false;
  if (kind.wantVideo && unit.m_bDual && kind.writer) {
    if (!kind.writer->write(unit.m_matVisible) && !unit.m_matVisible.empty()) written = false;
  } else if (kind.releaseIdleWriter) {
    kind.writer.reset();
  }
  return written;
}

void CameraRecorder::reportPass(const Kind& kind, bool written) {
  ViewRecord* view = g_pViewRecord;
  if (!view) return;
  switch (view->m_recordingHealth.report(written)) {
    case RecordingHealth::Change::Failing: {
      const QString folder = kind.due.base.left(kind.due.base.lastIndexOf(QLatin1Char('/')));
      postToOutputs([folder](AlarmOutputs& outputs) { outputs.RecordingsFailing(folder); });
      break;
    }
    case RecordingHealth::Change::Resumed:
      postToOutputs([](AlarmOutputs& outputs) { outputs.RecordingsResumed(); });
      break;
    case RecordingHealth::Change::None:
      break;
  }
}

// The pass that starts a segment writes the header only, the next
// kSegmentFrames passes one frame each; the last of them closes it.
void CameraRecorder::countPass(Kind& kind) {
  if (++kind.count > kSegmentFrames) close(kind);
}

void CameraRecorder::close(Kind& kind) {
  kind.open = 0;
  kind.due = SegmentFilesDue{};
  kind.writer.reset();
  kind.count = 0;
}

bool CameraRecorder::AppendRawFrame(CDlgLive& unit, const QString& path) {
  const int values = unit.m_nWidth * unit.m_nHeight;
  if (path.isEmpty() || values <= 0 || values > CDlgLive::kTenthsCapacity) return false;
  return guarded([&] { return binrecording::appendFrame(path, unit.m_pTenths.get(), values); });
}

bool CameraRecorder::WriteRecordInfo(CDlgLive& unit) {
  return writeRecordInfo(unit, unit.m_strInfoPath);
}

bool CameraRecorder::writeRecordInfo(CDlgLive& unit, const QString& path) {
  return guarded([&] {
    // Written whole: a segment begun again within the same second must not
    // keep ROI keys of the earlier one that the review would still read.
    IniFile ini;
    ini.setPath(path);
    const QString cam = QStringLiteral("CAM");
    ini.setValue(cam, u"NAME", unit.m_strPos);
    ini.setValue(cam, u"ROICNT", QString::number(unit.m_nRoiCnt));
    ini.setValue(cam, u"DT_LIM", textnum::fixed(unit.m_fDeltaAllow, 1));
    if (unit.m_pLink) {
      const auto& rois = unit.m_pLink->rois();
      const int count = std::clamp(unit.m_nRoiCnt, 0, kRoiSlots);
      for (int i = 0; i < count; ++i) {
        const RoiSetting& r = rois[size_t(i)];
        const QString n = QString::number(i);
        ini.setValue(cam, QStringLiteral("ENABLE_") + n, QString::number(r.ENABLE));
        ini.setValue(cam, QStringLiteral("MODE_") + n, QString::number(r.MODE));
        ini.setValue(cam, QStringLiteral("LV1_") + n, textnum::fixed(r.LV1, 1));
        ini.setValue(cam, QStringLiteral("LV2_") + n, textnum::fixed(r.LV2, 1));
        ini.setValue(cam, QStringLiteral("DT_") + n, textnum::fixed(unit.m_fDeltaRef[i], 1));
        ini.setValue(cam, QStringLiteral("SX_") + n, QString::number(r.SX));
        ini.setValue(cam, QStringLiteral("SY_") + n, QString::number(r.SY));
        ini.setValue(cam, QStringLiteral("EX_") + n, QString::number(r.EX));
        ini.setValue(cam, QStringLiteral("EY_") + n, QString::number(r.EY));
      }
    }
    return ini.save();
  });
}
