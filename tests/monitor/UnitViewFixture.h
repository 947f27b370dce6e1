#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "TestSupport.h"
#include "camera/AlarmOutputs.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/ViewRecord.h"

namespace monitortest {

class SmsOutputs : public AlarmOutputs {
 public:
  void SendCheckerSwitch(int, bool) override {}
  void SendAlarmToLinks() override {}
  SmsSendResult SendSms(const QString& text) override {
    sms.push_back(text);
    return SmsSendResult::Sent;
  }
  std::vector<QString> sms;
};

// A view record installed as g_pViewRecord over a temporary program folder,
// with 200 real units named "가열로 <n>"; units go before the record.
class UnitViewFixture : public ::testing::Test {
 protected:
  UnitViewFixture() {
    previous_ = g_pViewRecord;
    g_pViewRecord = &view;
    view.initPaths(home.path());
    view.m_pAlarmOutputs = &outputs;
    view.m_nWorkRight = 1615;
    view.m_nWorkBottom = 915;
    for (int i = 0; i < ViewRecord::kCameraCount; ++i) {
      units[i] = std::make_unique<CDlgLive>(i);
      units[i]->m_strPos = QStringLiteral("가열로 %1").arg(i + 1);
      view.m_pLive[i] = units[i].get();
    }
  }
  ~UnitViewFixture() override {
    for (auto& unit : units) unit.reset();
    g_pViewRecord = previous_;
  }

  CDlgLive& unit(int i) { return *units[i]; }

  // Links camera i as an 80 x 60 camera that no peer answers (port 0), and
  // marks it connected as its first camera event would.
  CDlgLive& linkedUnit(int i) {
    CDlgLive& u = unit(i);
    u.m_nType = 80;
    u.Relink();
    u.OnCameraEvent(10, 0);
    return u;
  }

  static void setAlarm(CDlgLive& u, int level, int roi, float temperature) {
    std::lock_guard<std::mutex> hold(u.m_lock);
    u.m_nAlarmLevel = level;
    u.m_nAlarmRoi = roi;
    u.m_fAlarmTemp = temperature;
    u.m_bAlarmActive = level > 0 ? 1 : 0;
  }

  testsupport::ProgramHome home;
  SmsOutputs outputs;
  ViewRecord view;
  std::array<std::unique_ptr<CDlgLive>, ViewRecord::kCameraCount> units;

 private:
  ViewRecord* previous_ = nullptr;
};

}  // namespace monitortest
