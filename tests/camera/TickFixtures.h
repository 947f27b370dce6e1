#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "UnitFixtures.h"
#include "camera/AlarmOutputs.h"
#include "camera/AlarmPopupHandle.h"
#include "camera/CDlgLive.h"
#include "platform/AlarmSound.h"

namespace ticktest {

// Everything the tick hands out, in order.
class RecordingOutputs : public AlarmOutputs {
 public:
  void SendCheckerSwitch(int, bool) override {}
  void SendAlarmToLinks() override {}
  void DrawCamera(int cameraIndex) override { drawn.push_back(cameraIndex); }
  void DrawSubCamera(int cameraIndex) override { subDrawn.push_back(cameraIndex); }
  void SendSiemensAlarm(const QByteArray& frame) override { siemens.push_back(frame); }
  SmsSendResult SendSms(const QString& text) override {
    sms.push_back(text);
    return SmsSendResult::Sent;
  }
  void InsertTemperature(int cameraIndex, const RoiTemperatures& values) override {
    rows.emplace_back(cameraIndex, values);
  }

  std::vector<int> drawn;
  std::vector<int> subDrawn;
  std::vector<QByteArray> siemens;
  std::vector<QString> sms;
  std::vector<std::pair<int, RoiTemperatures>> rows;
};

class RecordingPopup : public AlarmPopupHandle {
 public:
  struct Raised {
    int camera, roi;
    float temperature;
    int kind;
  };
  void Raise(int cameraIndex, int roi, float temperature, int kind) override {
    raised.push_back({cameraIndex, roi, temperature, kind});
  }
  std::vector<Raised> raised;
};

// A view with recording outputs and sounds, and units with a link of their
// own that no camera answers (port 0: nothing is bound), marked connected by
// hand. Their worker finds no frame, so the alarm state set here stays.
class TickFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    scope.view.initPaths(home.path());
    scope.view.m_pAlarmOutputs = &outputs;
    scope.view.m_nRealarm = 60;
  }

  CDlgLive& linkedUnit(int index, RecordingPopup** popup = nullptr) {
    CDlgLive& unit = scope.unit(index);
    unit.m_nType = 80;
    unit.m_strPos = QStringLiteral("가열로 %1").arg(index + 1);
    unit.Relink();
    unit.OnCameraEvent(10, 0);
    auto owned = std::make_unique<RecordingPopup>();
    if (popup) *popup = owned.get();
    unit.m_pPopup = std::move(owned);
    return unit;
  }

  static void setAlarm(CDlgLive& unit, int level, int roi = 2, float temperature = 130.5f) {
    std::lock_guard<std::mutex> hold(unit.m_lock);
    unit.m_nAlarmLevel = level;
    unit.m_nAlarmRoi = roi;
    unit.m_fAlarmTemp = temperature;
    unit.m_bAlarmActive = level > 0 ? 1 : 0;
  }

  static void tick(CDlgLive& unit, int times = 1) {
    for (int i = 0; i < times; ++i) unit.OnUnitTick();
  }

  // Declared before the scope: the units go first.
  testsupport::ProgramHome home;
  RecordingOutputs outputs;
  RecordingSoundPlayer sounds;
  unittest::ViewScope scope;
};

}  // namespace ticktest
