#include "camera/MainSettingsLoader.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"
#include "platform/IniFile.h"
#include "platform/TextNumber.h"

namespace {

// One section of the loaded file; each read changes its field only when the
// key is present (its value is not empty).
class Section {
 public:
  Section(const IniFile& ini, QString name) : ini_(ini), name_(std::move(name)) {}

  QString text(const QString& key) const { return ini_.value(name_, key); }

  bool read(const QString& key, QString& field) const {
    const QString v = text(key);
    if (v.isEmpty()) return false;
    field = v;
    return true;
  }
  bool read(const QString& key, int& field) const {
    const QString v = text(key);
    if (v.isEmpty()) return false;
    field = textnum::toInt(v);
    return true;
  }
  bool read(const QString& key, std::atomic<int>& field) const {
    int v = 0;
    if (!read(key, v)) return false;
    field = v;
    return true;
  }
  bool read(const QString& key, float& field) const {
    const QString v = text(key);
    if (v.isEmpty()) return false;
    field = static_cast<float>(textnum::toDouble(v));
    return true;
  }
  bool present(const QString& key) const { return !text(key).isEmpty(); }

 private:
  const IniFile& ini_;
  QString name_;
};

void loadCamera(const IniFile& ini, CDlgLive& unit) {
  const int index = unit.m_nCamIndex;
  const Section s(ini, QStringLiteral("CAM%1").arg(index));
  std::lock_guard<std::mutex> hold(unit.m_lock);

  // Always assigned: a removed key takes its missing value again.
  unit.m_strIP = s.text("IP");
  const QString port = s.text("PORT");
  unit.m_nPort = port.isEmpty() ? 0 : textnum::toInt(port);
  const QString type = s.text("TYPE");
  unit.m_nType = type.isEmpty() ? 80 : textnum::toInt(type);
  s.read("DUAL", unit.m_bDual);
  s.read("COPY", unit.m_bCopy);
  s.read("GROUP", unit.m_nGroup);
  const QString pos = s.text("POS");
  unit.m_strPos = pos.isEmpty() ? QStringLiteral("CAM%1").arg(index + 1) : pos;
  s.read("DO", unit.m_nDO);
  s.read("OPTION_EP", unit.m_fEmissivity);
  s.read("OPTION_TA", unit.m_fTransmission);
  s.read("OPTION_M", unit.m_nOptionM);
  s.read("OPTION_LV", unit.m_nOptionLV);
  // Without a visible camera only the palette image can be shown.
  if (s.read("OPTION_A", unit.m_nOptionA) && unit.m_bDual == 0) unit.m_nOptionA = 0;
  if (s.read("OPTION_A2", unit.m_nOptionA2) && unit.m_bDual == 0) unit.m_nOptionA2 = 0;
  s.read("OPTION_P", unit.m_nOptionP);
  s.read("AUTO", unit.m_bAuto);
  s.read("MANUAL_L", unit.m_fManualL);
  s.read("MANUAL_H", unit.m_fManualH);
  s.read("ROICNT", unit.m_nRoiCnt);
  s.read("DELTA_ALLOW", unit.m_fDeltaAllow);
  s.read("MASKCNT", unit.m_nMaskCnt);
  s.read("FLAME", unit.m_nFlame);
}

void loadSet(const IniFile& ini, ViewRecord& v) {
  const Section s(ini, QStringLiteral("SET"));
  for (int n = 1; n < ViewRecord::kGroupNames; ++n) {
    const QString name = s.text(QStringLiteral("GROUP%1").arg(n));
    v.m_strGroupName[n] = name.isEmpty() && n == 1 ? QStringLiteral("ZONE1") : name;
  }
  // The event ring has 100 entries; a position outside it would index past the ring.
  int eventCnt = v.m_nEventCnt;
  s.read("EVENTCNT", eventCnt);
  v.m_nEventCnt = std::clamp(eventCnt, 0, 100);
  QString root;
  if (s.read("PATH", root)) {
    // A root written on Windows (D:\YRA\Record\ and the like) would become one
    // folder of that literal name in the working folder.
    const bool windowsStyle = root.contains(u'\\') ||
                              (root.size() >= 2 && root[0].isLetter() && root[1] == u':');
    v.m_strRefusedRecordRoot = windowsStyle ? root : QString();
    v.setRecordRoot(windowsStyle ? v.defaultRecordRoot() : root);
  }
  s.read("PW", v.m_strPW);
  s.read("E_REC", v.m_bERec);
  s.read("E_REC_IR", v.m_bERecIR);
  s.read("E_REC_CMOS", v.m_bERecCMOS);
  s.read("E_REC_CAP", v.m_bERecCap);
  s.read("E_REC_LEVEL", v.m_nERecLevel);
  s.read("A_REC", v.m_bARec);
  s.read("A_REC_IR", v.m_bARecIR);
  s.read("A_REC_CMOS", v.m_bARecCMOS);
  s.read("AUTOERASER", v.m_bAutoEraser);
  s.read("ERASERPER", v.m_fEraserPer);
  s.read("SHIFT", v.m_nShift);
  s.read("SHIFT_AUTO", v.m_bShiftAuto);
  // A period of 0 would page on every clock tick, a paging end beyond the
  // units would index past them.
  if (s.read("SHIFT_SPEED", v.m_nShiftSpeed)) v.m_nShiftSpeed = std::max(v.m_nShiftSpeed, 1);
  if (s.read("SHIFT_END", v.m_nShiftEnd))
    v.m_nShiftEnd = std::clamp(v.m_nShiftEnd, 0, ViewRecord::kCameraCount);
  s.read("AUTOLINK", v.m_bAutoLink);
  s.read("SERVER_PORT", v.m_nServerPort);
  s.read("PLC_USE", v.m_bPlcUse);
  s.read("PLC_IP", v.m_strPlcIP);
  s.read("SIMENS_USE", v.m_bSiemensUse);
  s.read("SIMENS_IP", v.m_strSiemensIP);
  s.read("SIMENS_DELAY", v.m_nSiemensDelay);
  s.read("SIMENS_INTERVAL", v.m_nSiemensInterval);
  // The measuring cycle keeps at most 30 samples and needs at least one.
  if (s.read("SIMENS_COUNT", v.m_nSiemensCount))
    v.m_nSiemensCount = std::clamp(v.m_nSiemensCount, 1, 30);
  if (s.present("NUVAT")) v.m_bNuvat = 1;
  if (s.present("LANG")) v.m_nLang = 0;
  s.read("TORVEX_IP", v.m_strCheckerIP);
  s.read("TORVEX_PORT", v.m_nCheckerPort);
  s.read("COLOR", v.m_nColor);
  // Taken as they are: the alarm decision and the tick hold them where they
  // count passes and ticks.
  s.read("DELAY", v.m_nDelay);
  s.read("REALARM", v.m_nRealarm);
  s.read("DELTA_USE", v.m_bDeltaUse);
  s.read("TOWER_USE", v.m_bTowerUse);
  s.read("ERROR_VIEW", v.m_bErrorView);
  s.read("DELTA_TOTAL_ALLOW", v.m_fDeltaTotalAllow);
  s.read("FONTSIZE", v.m_nFontSize);
  s.read("SUBOPEN", v.m_bSubOpen);
}

void loadOthers(const IniFile& ini, ViewRecord& v) {
  const Section sms(ini, QStringLiteral("SMS"));
  sms.read("USE", v.m_Sms.m_bUse);
  sms.read("IP", v.m_Sms.m_strIP);
  sms.read("PORT", v.m_Sms.m_nPort);
  for (int i = 0; i < 5; ++i) {
    sms.read(QStringLiteral("NUM%1").arg(i + 1), v.m_Sms.m_strNum[i]);
  }
  sms.read("DATA", v.m_Sms.m_strData);
  sms.read("MAX", v.m_Sms.m_nMax);

  const Section db(ini, QStringLiteral("DB"));
  db.read("USE", v.m_Db.m_bUse);
  db.read("IP", v.m_Db.m_strIP);
  db.read("PORT", v.m_Db.m_strPort);
  db.read("ID", v.m_Db.m_strID);
  db.read("PW", v.m_Db.m_strPW);

  Section(ini, QStringLiteral("AMPERE")).read("COM", v.m_nMeterPort);

  const Section etc(ini, QStringLiteral("ETC"));
  etc.read("VIEW", v.m_nLayoutCode);
  etc.read("LIGHT", v.m_bLight);
}

}  // namespace

void LoadMainSettings(ViewRecord& view, const QString& path) {
  const IniFile ini(path);
  for (int i = 0; i < view.m_nCameraCount; ++i) {
    if (view.m_pLive[i]) loadCamera(ini, *view.m_pLive[i]);
  }
  loadSet(ini, view);
  loadOthers(ini, view);
}
