// The set-up window's option, range, radiometric, allowance, command,
// recording and snapshot handlers.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTimer>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <optional>

#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/RecordPath.h"
#include "camera/RoiSettingsFile.h"
#include "camera/RoiStatistics.h"
#include "camera/ViewRecord.h"
#include "monitor/CDlgCmosSet.h"
#include "monitor/CDlgLiveSet.h"
#include "platform/IniFile.h"
#include "platform/IniUpdate.h"
#include "platform/MessageService.h"
#include "platform/TextNumber.h"
#include "widgets/WindowOrder.h"

namespace {

// Milliseconds sendLight waits between sending a light command and asking for the light's state.
constexpr int kLightQueryDelayMs = 2;
// The limits OnBnClickedApply hands to the link, with the manual flag false, when the range goes
// back to automatic.
constexpr float kAutoRangeLow = 10.0f;
constexpr float kAutoRangeHigh = 70.0f;

// What a settings file keeps of a float: enough digits to read it back.
QString storedNumber(float value) { return QString::number(static_cast<double>(value), 'g', 6); }

}  // namespace

// Flips the unit's field and does not read the check box, so it must run exactly once per click or
// the box and the field drift apart. Any nonzero value counts as on and becomes 0.
void CDlgLiveSet::OnBnClickedCurrentT() {
  CDlgLive* u = unit();
  if (!u) return;
  u->m_nOptionM = u->m_nOptionM ? 0 : 1;
  writeKey(QStringLiteral("OPTION_M"), QString::number(u->m_nOptionM));
}

void CDlgLiveSet::OnBnClickedSetT() {
  CDlgLive* u = unit();
  if (!u) return;
  u->m_nOptionLV = u->m_nOptionLV ? 0 : 1;
  writeKey(QStringLiteral("OPTION_LV"), QString::number(u->m_nOptionLV));
}

// Shared by the three display-mode handlers. The place the window was opened from selects the key:
// 1, the second window, writes OPTION_A2, anything else OPTION_A, so each view keeps its own mode.
void CDlgLiveSet::setDisplayMode(int mode) {
  CDlgLive* u = unit();
  if (!u) return;
  displayModeField(*u) = mode;
  writeKey(m_nOpenedFrom == 1 ? QStringLiteral("OPTION_A2") : QStringLiteral("OPTION_A"),
           QString::number(mode));
}

void CDlgLiveSet::OnBnClickedIr() { setDisplayMode(0); }
void CDlgLiveSet::OnBnClickedCmos() { setDisplayMode(1); }
void CDlgLiveSet::OnBnClickedEem() { setDisplayMode(2); }

void CDlgLiveSet::OnCbnSelchangePalette() {
  CDlgLive* u = unit();
  const int index = palette_->currentIndex();
  // A combo box without a selection reports -1, which must reach neither the unit nor the
  // settings.
  if (!u || index < 0) return;
  u->m_nOptionP = index;
  writeKey(QStringLiteral("OPTION_P"), QString::number(index));
}

void CDlgLiveSet::OnEnChangeIcpDo() {
  CDlgLive* u = unit();
  if (!u) return;
  u->m_nDO = textnum::toInt(icpDo_->text());
  // Writes the parsed number back, not the typed text, so the file holds what the unit uses.
  writeKey(QStringLiteral("DO"), QString::number(u->m_nDO));
}

// Toggles between automatic and manual range. With m_bAuto at 1, a click makes it 0 and the link
// gets the unit's stored limits with the flag true; the next click sends 10 and 70 with false. The
// stored limits are left alone, so returning to manual brings them back.
void CDlgLiveSet::OnBnClickedApply() {
  CDlgLive* u = unit();
  if (!u) return;
  u->m_bAuto = u->m_bAuto ? 0 : 1;
  const bool manual = u->m_bAuto == 0;
  showRange(*u);
  if (CameraLink* l = link()) {
    if (manual)
      l->SetManualRange(u->m_fManualL, u->m_fManualH, true);
    else
      l->SetManualRange(kAutoRangeLow, kAutoRangeHigh, false);
  }
  writeKey(QStringLiteral("AUTO"), QString::number(u->m_bAuto));
}

// Every check comes before the first assignment, so refused input leaves the unit, the link and
// the settings as they were. For example, 20 and 80 are taken; 80 and 20, or 30 and 30, are
// refused.
void CDlgLiveSet::OnBnClickedManualSet() {
  CDlgLive* u = unit();
  if (!u) return;
  const std::optional<double> low = textnum::leadingDouble(low_->text());
  const std::optional<double> high = textnum::leadingDouble(high_->text());
  if (!low || !high) {
    refuse(language(QStringLiteral("온도 범위에 숫자를 입력하세요."),
                    QStringLiteral("Enter a number for each range limit.")));
    return;
  }
  // The link holds a range only within these degrees; a limit beyond them
  // would be stored in the settings as typed and shown as another.
  auto held = [](double t) {
    // Both ends are included: a limit exactly on a bound passes.
    return t >= CameraLink::kManualLowest && t <= CameraLink::kManualHighest;
  };
  if (!held(*low) || !held(*high)) {
    refuse(language(QStringLiteral("온도 범위는 -273 ~ 10000 °C 사이여야 합니다."),
                    QStringLiteral("Each range limit must lie between -273 and 10000 °C.")));
    return;
  }
  // A limit that is not below the other leaves no band to colour.
  if (!(*low < *high)) {
    refuse(language(QStringLiteral("하한 온도는 상한 온도보다 낮아야 합니다."),
                    QStringLiteral("The low limit must be below the high limit.")));
    return;
  }
  u->m_fManualL = static_cast<float>(*low);
  u->m_fManualH = static_cast<float>(*high);
  if (CameraLink* l = link()) l->SetManualRange(u->m_fManualL, u->m_fManualH, true);
  // Both limits go in one call, so the settings file is rewritten once.
  writeKeys({{QStringLiteral("MANUAL_L"), textnum::fixed(u->m_fManualL, 1)},
             {QStringLiteral("MANUAL_H"), textnum::fixed(u->m_fManualH, 1)}});
}

void CDlgLiveSet::OnBnClickedOffsetSet() {
  const std::optional<double> value = textnum::leadingDouble(offset_->text());
  if (!value) {
    refuse(language(QStringLiteral("오프셋에 숫자를 입력하세요."),
                    QStringLiteral("Enter a number for the offset.")));
    return;
  }
  CameraLink* l = link();
  if (!l) return;
  const float offset = static_cast<float>(*value);
  {
    // The lock covers only the store; it is released before the send below, so no one waits for
    // the lock while the command goes out.
    std::lock_guard<std::mutex> hold(l->lock());
    l->params().temperatureOffset = offset;
  }
  l->SendTemperatureOffset(offset);  // nothing without a control socket
}

void CDlgLiveSet::OnBnClickedEmissivitySet() {
  CDlgLive* u = unit();
  if (!u) return;
  const std::optional<double> eps = textnum::leadingDouble(emissivity_->text());
  const std::optional<double> tau = textnum::leadingDouble(transmission_->text());
  // Both divide the radiance: zero, a negative or more than all of it gives
  // temperatures that mean nothing.
  auto usable = [](const std::optional<double>& v) { return v && *v > 0.0 && *v <= 1.0; };
  if (!usable(eps) || !usable(tau)) {
    refuse(language(QStringLiteral("ε와 τ는 0보다 크고 1 이하인 숫자여야 합니다."),
                    QStringLiteral("ε and τ must be numbers above 0 and at most 1.")));
    return;
  }
  u->m_fEmissivity = static_cast<float>(*eps);
  u->m_fTransmission = static_cast<float>(*tau);
  // Without a link the values still reach the unit and the settings.
  if (CameraLink* l = link()) l->SetEmissivityTransmission(u->m_fEmissivity, u->m_fTransmission);
  writeKeys({{QStringLiteral("OPTION_EP"), storedNumber(u->m_fEmissivity)},
             {QStringLiteral("OPTION_TA"), storedNumber(u->m_fTransmission)}});
}

void CDlgLiveSet::OnBnClickedDeltaAllowSet() {
  CDlgLive* u = unit();
  if (!u) return;
  const std::optional<double> allow = textnum::leadingDouble(allow_->text());
  if (!allow) {
    refuse(language(QStringLiteral("ΔT 허용값에 숫자를 입력하세요."),
                    QStringLiteral("Enter a number for the ΔT allowance.")));
    return;
  }
  // The allowance is a distance from the reference: below 0 every ROI would
  // be out of it all the time.
  if (*allow < 0.0) {
    refuse(language(QStringLiteral("ΔT 허용값은 0 이상이어야 합니다."),
                    QStringLiteral("The ΔT allowance must not be negative.")));
    return;
  }
  {
    // The unit's worker shares this value, so it changes under the camera lock. An allowance of
    // exactly 0 is accepted.
    std::lock_guard<std::mutex> hold(u->m_lock);
    u->m_fDeltaAllow = static_cast<float>(*allow);
  }
  writeKey(QStringLiteral("DELTA_ALLOW"), textnum::fixed(u->m_fDeltaAllow, 1));
}

// Makes each ROI's present result its new ΔT reference, in three steps: update the unit under the
// lock, write the changed references to the ROI file, then refill the list.
void CDlgLiveSet::OnBnClickedDeltaPoint() {
  CDlgLive* u = unit();
  CameraLink* l = link();
  if (!u || !l) return;
  // Slot and value of each reference taken, kept so that the file can be written after the lock is
  // released.
  std::vector<std::pair<int, float>> taken;
  {
    std::lock_guard<std::mutex> hold(u->m_lock);
    // Keeps the loop inside the per-ROI arrays whatever the count holds.
    const int count = std::clamp(u->m_nRoiCnt, 0, kRoiSlots);
    for (int k = 0; k < count; ++k) {
      const int mode = l->rois()[k].MODE;
      // The ROI's own mode picks the statistic: 0 the maximum, 1 the minimum, anything else the
      // average. A mode 1 ROI with minimum 21.5 and maximum 60 gets the reference 21.5.
      const float value = mode == 0   ? u->m_fRoiMax[k]
                          : mode == 1 ? u->m_fRoiMin[k]
                                      : u->m_fRoiAvg[k];
      // An ROI without a result yet keeps the reference it had.
      if (value <= roistats::kNoResult) continue;
      u->m_fDeltaRef[k] = value;
      taken.emplace_back(k, value);
    }
  }
  // With no ROI file path the new references live in the unit only; with nothing taken the file is
  // not touched.
  if (!view_.m_strRoiPath.isEmpty() && !taken.empty()) {
    const QString section = roifile::sectionName(m_nCamIndex);
    updateIniFile(view_.m_strRoiPath, [&](IniFile& roi) {
      for (const auto& [k, value] : taken)
        roi.setValue(section, QStringLiteral("DELTA_%1").arg(k), textnum::fixed(value, 1));
    });
  }
  // FillRoiList takes the same non-recursive lock, so calling it inside the locked block above
  // would deadlock.
  FillRoiList();
}

void CDlgLiveSet::OnBnClickedShutter() {
  if (CameraLink* l = link()) l->SendCommand(CameraLink::kShutter);
}

void CDlgLiveSet::OnBnClickedLightOn() { sendLight(CameraLink::kLightOn); }
void CDlgLiveSet::OnBnClickedLightOff() { sendLight(CameraLink::kLightOff); }

void CDlgLiveSet::sendLight(int command) {
  CameraLink* l = link();
  if (!l) return;
  l->SendCommand(command);
  // The query goes on whatever link the camera has then: an unlink in between
  // leaves nothing to ask.
  QTimer::singleShot(kLightQueryDelayMs, this, [this] {
    if (CameraLink* now = link()) now->QueryLightState();
  });
}

void CDlgLiveSet::OnBnClickedRecStart() {
  CDlgLive* u = unit();
  if (!u) return;
  // Only the request flag changes here, and the caption follows that request. The flag is atomic,
  // so no lock is needed.
  const int on = u->m_bUserRecRequest.load() ? 0 : 1;
  u->m_bUserRecRequest = on;
  rec_->setText(on ? QStringLiteral("Rec End") : QStringLiteral("Rec Start"));
}

void CDlgLiveSet::OnBnClickedCapture() {
  CDlgLive* u = unit();
  // The capture ends in a box: one dialog at a time.
  if (!u || forwardRunningDialog(this)) return;
  const QString root = recordpath::normalisedRoot(view_.recordRoot());
  // Read once, so both file names and the closing message carry the same time.
  const DateTimeNames names = view_.dateTimeNames();
  const QString base =
      recordpath::basePath(root, names.date, m_nCamIndex, recordpath::kUserFolder, names.time);
  const QString irPath = base + QStringLiteral("_IR.jpg");
  const QString cmosPath = base + QStringLiteral("_CMOS.jpg");

  cv::Mat visible;
  {
    std::lock_guard<std::mutex> hold(u->m_lock);
    // A deep copy: plain assignment would share pixels with the worker. The slow file writing then
    // runs without the lock.
    u->m_matVisible.copyTo(visible);
  }
  QStringList saved;
  auto save = [&saved](const cv::Mat& image, const QString& path) {
    // An image that is not there is skipped, so a capture may save one file only.
    if (image.empty()) return;
    try {
      if (cv::imwrite(QFile::encodeName(path).toStdString(), image))
        saved << QDir::toNativeSeparators(path).section(u'/', -1);
    } catch (const cv::Exception&) {
      // A snapshot that cannot be written is left out; the message says so.
    }
  };
  save(visible, cmosPath);
  // The picture as last drawn belongs to this window and its thread, so it needs no lock.
  save(m_matDisplay, irPath);

  // Used only in the messages. Camera numbers count from 1 here: index 0 reads CAM1.
  const QString folder =
      root + names.date + QStringLiteral("/CAM%1/").arg(m_nCamIndex + 1) + recordpath::kUserFolder;
  // Reached only when neither image was written; if one succeeded, the message below lists just
  // that one.
  if (saved.isEmpty()) {
    messageBox(language(QStringLiteral("%1 폴더에 저장하지 못했습니다").arg(folder),
                        QStringLiteral("Nothing could be saved in %1").arg(folder)),
               QStringLiteral("OK"), MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  messageBox(
      QStringLiteral("%1 폴더에  %2로 저장완료\n%3").arg(folder, names.time, saved.join(u'\n')),
      QStringLiteral("OK"));
}

void CDlgLiveSet::OnBnClickedCmosSet() {
  // The dialog lives on the stack, so whatever runs it must be finished with it on return.
  CDlgCmosSet dialog(view_, m_nCamIndex, this);
  runModal(dialog);
}
