#pragma once

#include <QStringList>
#include <memory>
#include <mutex>

#include "TestSupport.h"
#include "app/CMainFrame.h"
#include "app/CYRALumetApp.h"
#include "app/CYRALumetView.h"
#include "links/CoilWriteFrame.h"
#include "links/SignalDevice.h"
#include "links/TowerLamp.h"

// What the PLC module hears when the view switches every output off.
inline QByteArray allOffFrames() {
  QByteArray bytes;
  for (int c = 0; c < kPlcCoilCount; ++c) bytes += CoilWriteFrame(c, false);
  return bytes;
}

// A log of what happened during start-up and shutdown, shared by the device
// stand-ins and the destruction watchers of a test. The signal device writes
// on its worker, so entries are added and read under a lock.
class SharedLog {
 public:
  SharedLog& operator<<(const QString& entry) {
    std::lock_guard hold(lock_);
    entries_ << entry;
    return *this;
  }
  QStringList entries() const {
    std::lock_guard hold(lock_);
    return entries_;
  }
  void clear() {
    std::lock_guard hold(lock_);
    entries_.clear();
  }

 private:
  mutable std::mutex lock_;
  QStringList entries_;
};
using EventLog = std::shared_ptr<SharedLog>;

class RecordingLamp : public TowerLamp {
 public:
  explicit RecordingLamp(EventLog log) : log_(std::move(log)) {}
  void Open() override { *log_ << QStringLiteral("lamp open"); }
  void Write(const LampPattern& p) override {
    *log_ << QStringLiteral("lamp write %1")
                 .arg(QString::fromLatin1(
                     QByteArray(reinterpret_cast<const char*>(p.data()), int(p.size())).toHex()));
  }
  void Close() override { *log_ << QStringLiteral("lamp close"); }

 private:
  EventLog log_;
};

class RecordingSignal : public SignalDevice {
 public:
  explicit RecordingSignal(EventLog log) : log_(std::move(log)) {}
  bool SendSignalCommand(uint16_t productId, char command, uint8_t p1, uint8_t p2, uint8_t p3,
                         uint8_t p4, uint8_t p5) override {
    const Report r = BuildReport(command, p1, p2, p3, p4, p5);
    *log_ << QStringLiteral("signal %1 %2")
                 .arg(productId, 4, 16, QLatin1Char('0'))
                 .arg(QString::fromLatin1(
                     QByteArray(reinterpret_cast<const char*>(r.data()), int(r.size())).toHex()));
    return true;
  }

 private:
  EventLog log_;
};

// A program folder with a settings file, and a view made on it whose servers
// take free ports and whose USB devices are the recording stand-ins.
class ViewFixture {
 public:
  explicit ViewFixture(const QByteArray& ini, quint16 plcPort = 502)
      : log(std::make_shared<SharedLog>()) {
    home.write(QStringLiteral("YRALumet.ini"), ini);
    view = std::make_unique<CYRALumetView>();
    view->setLinkPorts(LinkPorts{0, plcPort, 3000});
    view->setPlantDevices(std::make_unique<RecordingLamp>(log),
                          std::make_unique<RecordingSignal>(log));
  }

  bool start() {
    view->OnInitialUpdate();
    return testsupport::waitUntil([this] { return view->startupComplete(); }, 10000);
  }

  // Settings every test needs: free Modbus port, the checker on loopback.
  static QByteArray baseSettings() {
    return "[SET]\nSERVER_PORT=0\nTORVEX_IP=127.0.0.1\nTORVEX_PORT=1\n";
  }
  // The PLC in use on loopback, and the checker at `checkerPort`.
  static QByteArray plcAndCheckerSettings(quint16 checkerPort) {
    return "[SET]\nSERVER_PORT=0\nPLC_USE=1\nPLC_IP=127.0.0.1\nTORVEX_IP=127.0.0.1\n"
           "TORVEX_PORT=" +
           QByteArray::number(checkerPort) + "\n";
  }

  testsupport::ProgramHome home;
  EventLog log;
  std::unique_ptr<CYRALumetView> view;
};

// The main window as the application makes it: a view on a settings file in
// the frame, the toolbar's commands wired, the frame shown. start() starts
// the view.
struct FramedView {
  explicit FramedView(const QByteArray& ini)
      : log(std::make_shared<SharedLog>()), view(new CYRALumetView), commands(&frame) {
    home.write(QStringLiteral("YRALumet.ini"), ini);
    view->setLinkPorts(LinkPorts{0, 502, 3000});
    view->setPlantDevices(std::make_unique<RecordingLamp>(log),
                          std::make_unique<RecordingSignal>(log));
    frame.setView(view);
    frame.show();
  }
  bool start() {
    view->OnInitialUpdate();
    return testsupport::waitUntil([this] { return view->startupComplete(); });
  }

  testsupport::ProgramHome home;
  EventLog log;
  CMainFrame frame;
  CYRALumetView* view;  // the frame's
  CYRALumetApp commands;
};
