#pragma once

#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <memory>

#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"
#include "camsim/SimCameraSet.h"

namespace unittest {

// A view record installed as g_pViewRecord for one test, with the units it
// is handed; units are deleted before the record goes.
class ViewScope {
 public:
  ViewScope() {
    previous_ = g_pViewRecord;
    g_pViewRecord = &view;
  }
  ~ViewScope() {
    for (auto& u : units_) u.reset();
    g_pViewRecord = previous_;
  }
  CDlgLive& unit(int index) {
    auto& slot = units_[static_cast<size_t>(index)];
    if (!slot) {
      slot = std::make_unique<CDlgLive>(index);
      view.m_pLive[index] = slot.get();
    }
    return *slot;
  }
  void drop(int index) { units_[static_cast<size_t>(index)].reset(); }

  ViewRecord view;

 private:
  ViewRecord* previous_ = nullptr;
  std::unique_ptr<CDlgLive> units_[ViewRecord::kCameraCount];
};

// In-process stand-in cameras on 127.0.0.2 with the link bound to 127.0.0.1,
// on ports free at the moment (other test programs run alongside).
class StandIns {
 public:
  StandIns() : hadBind_(qEnvironmentVariableIsSet("YRALUMET_LINK_BIND")) {
    previousBind_ = qgetenv("YRALUMET_LINK_BIND");
    qputenv("YRALUMET_LINK_BIND", "127.0.0.1");
  }
  ~StandIns() {
    set.reset();
    if (hadBind_)
      qputenv("YRALUMET_LINK_BIND", previousBind_);
    else
      qunsetenv("YRALUMET_LINK_BIND");
  }

  // `dualEvery`: camera k also streams visible pictures when k % dualEvery == 0.
  bool make(const QList<SimCameraType>& types, double framesPerSecond = 30, int dualEvery = 0) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      const auto base = static_cast<quint16>(QRandomGenerator::global()->bounded(12000, 25000));
      bool free = true;
      for (int k = 0; k < types.size() && free; ++k)
        for (int offset : {0, 10000, 20000})
          free = free && canBind(static_cast<quint16>(base + k + offset));
      if (!free) continue;
      SimCameraSetConfig config;
      config.basePort = base;
      config.count = static_cast<int>(types.size());
      config.types = types;
      config.framesPerSecond = framesPerSecond;
      config.dualEvery = dualEvery;
      set = std::make_unique<SimCameraSet>(config);
      if (set->start()) {
        basePort = base;
        return true;
      }
    }
    return false;
  }
  SimCamera& camera(int k) { return set->camera(k); }

  std::unique_ptr<SimCameraSet> set;
  int basePort = 0;

 private:
  static bool canBind(quint16 port) {
    QUdpSocket s;
    s.setProxy(QNetworkProxy::NoProxy);
    return s.bind(QHostAddress(QStringLiteral("127.0.0.1")), port,
                  QAbstractSocket::DontShareAddress);
  }
  bool hadBind_;
  QByteArray previousBind_;
};

// Points a unit at stand-in camera k and marks it linked in the view.
inline void aimAt(CDlgLive& unit, ViewRecord& view, const StandIns& standIns, int k, int type) {
  unit.m_strIP = QStringLiteral("127.0.0.2");
  unit.m_nPort = standIns.basePort + k;
  unit.m_nType = type;
  view.m_bLink[unit.m_nCamIndex] = 1;
}

}  // namespace unittest
