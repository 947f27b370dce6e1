#pragma once

#include <cstdlib>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "camera/AlarmOutputs.h"
#include "camera/AviWriter.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/CameraRecorder.h"
#include "camera/EventRing.h"
#include "camera/ViewRecord.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

struct CountingOutputs : AlarmOutputs {
  int alarms = 0;
  QStringList failingFolders;  // each RecordingsFailing, in order
  int resumed = 0;
  void SendCheckerSwitch(int, bool) override {}
  void SendAlarmToLinks() override { ++alarms; }
  void RecordingsFailing(const QString& folder) override { failingFolders << folder; }
  void RecordingsResumed() override { ++resumed; }
};

// A main view record installed as g_pViewRecord for one test: program folder
// and record root ("<home>/rec", given without its trailing separator) in a
// temporary folder, clock names set as the information panel would.
class ViewScope {
 public:
  ViewScope() : previous_(g_pViewRecord) {
    view.initPaths(home.path());
    view.setRecordRoot(home.path() + QStringLiteral("/rec"));
    view.m_pAlarmOutputs = &outputs;
    g_pViewRecord = &view;
    setNames("20261217", "101500");
  }
  ~ViewScope() {
    drainUi();  // "ALARM" hand-offs still queued must reach this view's outputs
    g_pViewRecord = previous_;
  }
  ViewScope(const ViewScope&) = delete;
  ViewScope& operator=(const ViewScope&) = delete;

  static void drainUi() { QCoreApplication::sendPostedEvents(); }

  QString root() const { return home.path() + QStringLiteral("/rec/"); }
  void setNames(const char* date, const char* time) {
    view.setDateTimeNames({QString::fromLatin1(date), QString::fromLatin1(time), QString()});
  }
  // What the record tree makes for a day, for cameras 1 to `cameras`.
  void makeDay(const char* date, int cameras = 4) const {
    for (int c = 1; c <= cameras; ++c)
      for (const char* kind : {"EVENT", "ALWAYS", "USER"})
        QDir().mkpath(root() + QString::fromLatin1(date) + QStringLiteral("/CAM%1/").arg(c) +
                      QString::fromLatin1(kind));
  }
  QString kindFolder(const char* date, int camera, const char* kind) const {
    return root() + QString::fromLatin1(date) + QStringLiteral("/CAM%1/").arg(camera) +
           QString::fromLatin1(kind) + u'/';
  }
  QStringList filesIn(const QString& folder) const {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
  }

  testsupport::ProgramHome home;
  CountingOutputs outputs;
  ViewRecord view;

 private:
  ViewRecord* previous_;
};

// Recorder tests: the day's record tree made for cameras 1 to 4, event
// recording on at its default level; each test picks the files it wants.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scope.makeDay("20261217");
    scope.view.m_bERec = 1;
    scope.view.m_nERecLevel = 2;
  }
  ViewScope scope;
};

// Tenths encoding of the recordings: truncated tenths, negatives as 9000 + magnitude.
inline int16_t tenthsOf(int signedTenths) {
  return int16_t(signedTenths < 0 ? 9000 - signedTenths : signedTenths);
}

// Frame `n` of a test recording: a ramp from -30.0 to 69.9 degrees, shifted per frame.
inline int16_t testTenths(int n, int i) { return tenthsOf((n * 37 + i) % 1000 - 300); }

// A processing unit as the worker leaves it before its recordings: frame size,
// tenths frame, thermal image, and a link holding the ROI table.
struct TestUnit {
  explicit TestUnit(int cameraIndex, int width = 80, int height = 60) : unit(cameraIndex) {
    unit.m_nWidth = width;
    unit.m_nHeight = height;
    unit.m_strPos = QStringLiteral("가열로 %1").arg(cameraIndex + 1);
    link = std::make_unique<CameraLink>(nullptr, &unit.m_lock, cameraIndex);
    unit.m_pLink = link.get();
    unit.m_matThermal = cv::Mat(height, width, CV_8UC1, cv::Scalar(77));
    // A linked unit has its tenths frame; the link lifecycle is not run here.
    unit.m_pTenths.reset(
        static_cast<int16_t*>(std::calloc(size_t(width) * height, sizeof(int16_t))));
  }
  ~TestUnit() { unit.m_pLink = nullptr; }

  void fillFrame(int n) {
    for (int i = 0; i < unit.m_nWidth * unit.m_nHeight; ++i) unit.m_pTenths[i] = testTenths(n, i);
  }
  void showVisible(cv::Size size, cv::Scalar bgr) {
    unit.m_bDual = 1;
    unit.m_matVisible = cv::Mat(size, CV_8UC3, bgr);
  }

  // One worker pass's recording steps, under the unit's lock like the worker.
  void eventPass(int alarmLevel = 2) {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    recorder.RecordEvent(unit, alarmLevel);
  }
  void alwaysPass() {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    recorder.RecordAlways(unit);
  }
  void userPass() {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    recorder.RecordUser(unit);
  }
  // The unit tick's event-log step.
  bool tick() { return WritePendingEventLog(unit); }
  // What the alarm decision does when the alarm ends.
  void alarmEnds() {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    unit.m_bEventCaptured = 0;
    unit.m_nAlarmDelayCnt = 0;
    unit.m_nEventSegCnt = 0;
    unit.m_bEventRec = 0;
    unit.m_pEventWriter.reset();
  }

  CDlgLive unit;
  std::unique_ptr<CameraLink> link;  // declared after the unit: uses its lock
  CameraRecorder recorder;
};

// A thermal recording read back byte by byte.
struct BinFile {
  bool ok = false;
  int width = 0, height = 0, tag = 0;
  int frames = 0;
  qint64 size = 0;
  QByteArray bytes;

  static BinFile read(const QString& path) {
    BinFile b;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return b;
    b.bytes = f.readAll();
    b.size = b.bytes.size();
    if (b.size < 6) return b;
    const auto* p = reinterpret_cast<const uint8_t*>(b.bytes.constData());
    b.width = p[0] | (p[1] << 8);
    b.height = p[2] | (p[3] << 8);
    b.tag = p[4] | (p[5] << 8);
    const qint64 frameBytes = qint64(b.width) * b.height * 2;
    b.frames = frameBytes ? int((b.size - 6) / frameBytes) : 0;
    b.ok = true;
    return b;
  }
  int16_t value(int frame, int i) const {
    const qint64 at = 6 + (qint64(frame) * width * height + i) * 2;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
    return int16_t(p[0] | (p[1] << 8));
  }
  // True when frame `frame` holds test frame `n`.
  bool holdsTestFrame(int frame, int n) const {
    for (int i = 0; i < width * height; ++i)
      if (value(frame, i) != testTenths(n, i)) return false;
    return true;
  }
};
