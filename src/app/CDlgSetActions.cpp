// The settings window's Apply and the buttons that act at once.
#include "app/CDlgSet.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <mutex>
#include <vector>

#include "app/CDlgGroupName.h"
#include "app/CDlgInfo.h"
#include "app/CYRALumetView.h"
#include "app/RecordTree.h"
#include "camera/AlarmScan.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "monitor/CDlgList.h"
#include "monitor/CDlgView.h"
#include "platform/IniFile.h"
#include "platform/IniUpdate.h"
#include "platform/MessageService.h"
#include "platform/PasswordHash.h"
#include "platform/SecretBox.h"
#include "platform/SettingsNotSaved.h"
#include "platform/TextNumber.h"
#include "widgets/WindowOrder.h"

namespace {

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
// Overload for the boxes: without it a QCheckBox pointer would convert to bool, and any box that
// exists would give "1" whether ticked or not.
QString flag(const QCheckBox* box) { return flag(box->isChecked()); }
int checked(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

}  // namespace

// Derived from the view's program folder alone, and static, so the key's place can be found
// without opening a settings window.
QString CDlgSet::databaseKeyFile(const CYRALumetView& view) {
  return secret::keyFileIn(view.m_strProgramFolder);
}

// What PW of section DB becomes: the typed text when there is one, else the
// stored value; in the protected form either way (an older clear-text value
// is replaced here). When it cannot be protected (no key, too long) the
// stored value stays as it was: a typed secret never reaches the file in clear.
QString CDlgSet::protectedDatabasePassword() const {
  const QString typed = dbPW->text();
  const QString keyFile = databaseKeyFile(view_);
  const QString& stored = view_.m_Db.m_strPW;
  const QString plain = typed.isEmpty() ? stored : typed;
  // Two cases need no sealing: there is no password at all, or nothing was typed and the stored
  // value is already protected. Sealing the latter again would wrap the protected text a second
  // time.
  if (plain.isEmpty() || (typed.isEmpty() && secret::isProtected(stored))) return stored;
  const QString sealed = secret::protect(plain, keyFile);
  if (!sealed.isEmpty()) return sealed;
  // The limit counts UTF-8 bytes, not characters, so a password of Korean syllables uses three
  // bytes for each one. A failure at an allowed length gives no message here.
  if (plain.toUtf8().size() > secret::kMaxSecretBytes) {
    messageBox(QStringLiteral("DB PW: max %1 bytes").arg(secret::kMaxSecretBytes));
  }
  return stored;
}

// Runs in a fixed order: correct the two alarm numbers, settle the password, save the file, then
// change the view and refresh its windows. A failed save returns before the view is touched, so
// the file and the running program keep the same old settings.
void CDlgSet::OnBnClickedApply() {
  CYRALumetView& v = view_;
  int alarmDelay = textnum::toInt(delay->text());
  // A refused delay doesn't stop Apply: after the message it goes on with 0. The box keeps the
  // typed text, but the corrected number is what gets saved and put in effect.
  if (!alarmscan::DelayAllowed(alarmDelay)) {
    messageBox(QStringLiteral("이벤트 딜레이 설정은 0~10초입니다"));
    alarmDelay = 0;
  }
  int repeat = textnum::toInt(realarm->text());
  // A period that is too short is raised to the minimum rather than refused; a typed 5, for
  // example, becomes kMinRealarmSeconds.
  if (repeat < alarmscan::kMinRealarmSeconds) {
    messageBox(QStringLiteral("이벤트 재알림 주기 최소시간은 60초입니다"));
    repeat = alarmscan::kMinRealarmSeconds;
  }
  // Worked out once, before the file is opened for change, because it can show a message box. The
  // same result then goes to the file and to the view, so the two can't differ.
  const QString dbPassword = protectedDatabasePassword();

  // The file is changed first and on its contents of this moment: keys that
  // others wrote while the boxes above were open stay, and values that could
  // not be saved are not put in effect either. The window stays open then.
  const bool saved = updateIniFile(v.m_strIniPath, [&](IniFile& ini) {
    WriteSettingsKeys(ini, alarmDelay, repeat, dbPassword);
  });
  if (!saved) {
    tellSettingsNotSaved(v.m_nLang);
    return;
  }
  // Cleared only after a successful save; after a failed one the typed password is still there for
  // another try.
  dbPW->clear();
  CopySettingsIntoView(alarmDelay, repeat, dbPassword);
  // The refreshes come after the copy because they work on the view's state: FillCameraList, for
  // one, is handed the new m_nShiftEnd. The list's own group filter is passed back to it, so the
  // operator's choice of group stays.
  if (v.m_pDlgInfo) v.m_pDlgInfo->restartPageShift();
  if (v.m_pDlgList) v.m_pDlgList->FillCameraList(v.m_nShiftEnd, v.m_pDlgList->groupFilter());
  v.RehashLevel1Password();
  accept();
}

// Changes nothing but the IniFile it is given. The two alarm numbers and the password come in as
// arguments because Apply may have altered them; reading their boxes here would bypass those
// corrections. A setting added here needs its counterpart in CopySettingsIntoView, or it won't
// take effect on Apply.
void CDlgSet::WriteSettingsKeys(IniFile& ini, int alarmDelay, int repeat,
                                const QString& dbPassword) const {
  const QString set = QStringLiteral("SET");
  auto put = [&ini](const QString& section, const char* key, const QString& text) {
    ini.setValue(section, QString::fromLatin1(key), text);
  };
  auto bit = [](const QCheckBox* box) { return QString::number(checked(box)); };
  put(set, "PATH", path->text());
  put(set, "E_REC", bit(eRec));
  put(set, "E_REC_IR", bit(eRecIR));
  put(set, "E_REC_CMOS", bit(eRecCMOS));
  put(set, "E_REC_CAP", bit(eRecCap));
  // Only eRecLv1 decides: ticked gives 1, anything else gives 2, even when neither level box is
  // ticked. CopySettingsIntoView uses the same rule.
  put(set, "E_REC_LEVEL", QString::number(eRecLv1->isChecked() ? 1 : 2));
  put(set, "A_REC", bit(aRec));
  put(set, "A_REC_IR", bit(aRecIR));
  put(set, "A_REC_CMOS", bit(aRecCMOS));
  put(set, "AUTOERASER", bit(autoEraser));
  put(set, "ERASERPER", textnum::fixed(float(textnum::toDouble(eraserPer->text())), 1));
  // Read as a decimal and cut toward zero, so 2.9 is stored as 2; the view's m_nShift is derived
  // the same way.
  put(set, "SHIFT", QString::number(int(textnum::toDouble(shift->text()))));
  put(set, "SHIFT_AUTO", bit(shiftAuto));
  // This key and SHIFT_END take the text as typed, while the view gets the number parsed from it.
  put(set, "SHIFT_SPEED", shiftSpeed->text());
  put(set, "SHIFT_END", shiftEnd->text());
  put(set, "FONTSIZE", QString::number(fontSize->currentIndex()));
  put(set, "COLOR", QString::number(color->currentIndex()));
  put(set, "DELAY", QString::number(alarmDelay));
  put(set, "REALARM", QString::number(repeat));

  const QString sms = QStringLiteral("SMS");
  put(sms, "USE", flag(smsUse));
  put(sms, "IP", smsIP->text());
  put(sms, "PORT", QString::number(textnum::toInt(smsPort->text())));
  // The boxes count from 0 and the keys from 1: smsNum[0] goes to NUM1 and smsNum[4] to NUM5.
  for (int n = 0; n < 5; ++n)
    ini.setValue(sms, QStringLiteral("NUM%1").arg(n + 1), smsNum[n]->text());
  put(sms, "DATA", smsData->text());
  put(sms, "MAX", QString::number(textnum::toInt(smsMax->text())));

  const QString db = QStringLiteral("DB");
  put(db, "USE", flag(dbUse));
  put(db, "IP", dbIP->text());
  put(db, "PORT", dbPort->text());
  put(db, "ID", dbID->text());
  // Takes the value prepared by protectedDatabasePassword, not the text of dbPW, which may be
  // clear or empty.
  put(db, "PW", dbPassword);

  put(set, "DELTA_USE", flag(deltaUse));
  put(set, "TOWER_USE", flag(towerUse));
  put(set, "ERROR_VIEW", flag(errorView));
  put(set, "AUTOLINK", flag(autoLink));
  put(set, "SERVER_PORT", serverPort->text());
  put(set, "PLC_USE", flag(plcUse));
  put(set, "PLC_IP", plcIP->text());
  // The keys are spelled SIMENS, unlike the members. Correcting the spelling here would leave the
  // values already saved under the old keys behind.
  put(set, "SIMENS_USE", flag(siemensUse));
  put(set, "SIMENS_IP", siemensIP->text());
  put(set, "SIMENS_DELAY", siemensDelay->text());
  put(set, "SIMENS_INTERVAL", siemensInterval->text());
  put(set, "SIMENS_COUNT", siemensCount->text());
  put(QStringLiteral("ETC"), "LIGHT", flag(autoLight));
}

// Runs only once WriteSettingsKeys' values are saved, and reads the same controls again. Nothing
// may change the controls between the two, or the view would differ from the file.
void CDlgSet::CopySettingsIntoView(int alarmDelay, int repeat, const QString& dbPassword) {
  CYRALumetView& v = view_;
  auto number = [](const QLineEdit* e) { return textnum::toInt(e->text()); };
  v.setRecordRoot(path->text());
  v.m_bERec = checked(eRec);
  v.m_bERecIR = checked(eRecIR);
  v.m_bERecCMOS = checked(eRecCMOS);
  v.m_bERecCap = checked(eRecCap);
  v.m_nERecLevel = eRecLv1->isChecked() ? 1 : 2;
  v.m_bARec = checked(aRec);
  v.m_bARecIR = checked(aRecIR);
  v.m_bARecCMOS = checked(aRecCMOS);
  v.m_bAutoEraser = checked(autoEraser);
  v.m_fEraserPer = float(textnum::toDouble(eraserPer->text()));
  v.m_nShift = int(textnum::toDouble(shift->text()));
  v.m_bShiftAuto = checked(shiftAuto);
  v.m_nShiftSpeed = number(shiftSpeed);
  v.m_nShiftEnd = number(shiftEnd);
  v.m_nFontSize = fontSize->currentIndex();
  v.m_nColor = color->currentIndex();
  v.m_nDelay = alarmDelay;
  v.m_nRealarm = repeat;

  v.m_Sms.m_bUse = checked(smsUse);
  v.m_Sms.m_strIP = smsIP->text();
  for (int n = 0; n < 5; ++n) v.m_Sms.m_strNum[n] = smsNum[n]->text();
  v.m_Sms.m_strData = smsData->text();
  v.m_Sms.m_nPort = number(smsPort);
  v.m_Sms.m_nMax = number(smsMax);

  v.m_Db.m_bUse = checked(dbUse);
  v.m_Db.m_strIP = dbIP->text();
  v.m_Db.m_strPort = dbPort->text();
  v.m_Db.m_strID = dbID->text();
  v.m_Db.m_strPW = dbPassword;

  v.m_bDeltaUse = checked(deltaUse);
  v.m_bTowerUse = checked(towerUse);
  v.m_bErrorView = checked(errorView);
  v.m_bAutoLink = checked(autoLink);
  v.m_nServerPort = number(serverPort);
  v.m_bPlcUse = checked(plcUse);  // the link stays as it is until the next Link
  v.m_strPlcIP = plcIP->text();
  v.m_bSiemensUse = checked(siemensUse);
  v.m_strSiemensIP = siemensIP->text();
  v.m_nSiemensDelay = number(siemensDelay);
  v.m_nSiemensInterval = number(siemensInterval);
  v.m_nSiemensCount = number(siemensCount);
  v.m_bLight = checked(autoLight);
}

// The chosen folder becomes the view's record root and gets its folders at once, but the PATH key
// is written only by Apply. Cancelling the chooser changes nothing.
void CDlgSet::OnBnClickedBrowse() {
  QFileDialog chooser(this, QStringLiteral("Select folder"), view_.recordRoot());
  chooser.setFileMode(QFileDialog::Directory);
  chooser.setOption(QFileDialog::ShowDirsOnly);
  // Qt's own chooser, as the review's: its modality is the program's.
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  if (runWindowModal(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  QString folder = chooser.selectedFiles().front();
  if (folder.isEmpty()) return;
  folder = QDir::toNativeSeparators(folder);
  if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
  path->setText(folder);
  view_.setRecordRoot(folder);
  const QString today =
      view_.m_pDlgInfo ? view_.m_pDlgInfo->dateTimeNames().date : view_.dateTimeNames().date;
  recordtree::CreateRecordFolders(folder, today);
}

void CDlgSet::OnNMDblclkGroupList() {
  const QList<QTableWidgetItem*> selected = groupList->selectedItems();
  if (selected.isEmpty()) return;
  int row = selected.front()->row();
  // With several cells selected the topmost row wins, since the first item of the selection
  // needn't be the highest. Rows count from 0 and the dialog is given row + 1: cells in rows 4 and
  // 2 open it with 3.
  for (const QTableWidgetItem* item : selected) row = std::min(row, item->row());
  CDlgGroupName dialog(view_, row + 1, this);
  runWindowModal(dialog);
  // Runs however the dialog was closed, so its result isn't checked.
  RefreshAfterGroupName();
}

void CDlgSet::RefreshAfterGroupName() {
  FillGroupList();
  if (view_.m_pDlgList) {
    view_.m_pDlgList->FillCameraList(view_.m_nShiftEnd, view_.m_pDlgList->groupFilter());
  }
  view_.FillGroupTabs();
  // One redraw of the grid and the panel, once the dialog has gone.
  QPointer<QWidget> grid = view_.m_pDlgView;
  QPointer<QWidget> info = view_.m_pDlgInfo;
  // The timer belongs to this window and is dropped if the window is destroyed first. The grid and
  // panel are held by QPointer, which turns null if either is deleted during the wait.
  QTimer::singleShot(33, this, [grid, info] {
    if (grid) grid->repaint();
    if (info) info->repaint();
  });
}

// Saves the mode for every camera index, then sets it in the units that exist.
// SetDisplayMode(false, 2) writes OPTION_A2=2 under CAM0, CAM1 and so on, then sets m_nOptionA2;
// after a failed save no unit changes.
void CDlgSet::SetDisplayMode(bool mainGrid, int mode) {
  const QString key = mainGrid ? QStringLiteral("OPTION_A") : QStringLiteral("OPTION_A2");
  const bool saved = updateIniFile(view_.m_strIniPath, [&](IniFile& ini) {
    for (int i = 0; i < view_.m_nCameraCount; ++i)
      ini.setValue(QStringLiteral("CAM%1").arg(i), key, QString::number(mode));
  });
  if (!saved) {
    tellSettingsNotSaved(view_.m_nLang);
    return;
  }
  for (int i = 0; i < view_.m_nCameraCount; ++i) {
    if (CDlgLive* unit = view_.m_pLive[i]) (mainGrid ? unit->m_nOptionA : unit->m_nOptionA2) = mode;
  }
}

// Cameras without a unit or a link are passed over. For the two light commands the unit's state is
// set on sending, without waiting for an answer; other commands leave it alone.
void CDlgSet::sendToLinkedCameras(int command) {
  for (int i = 0; i < view_.m_nCameraCount; ++i) {
    CDlgLive* unit = view_.m_pLive[i];
    if (!unit || !unit->m_pLink) continue;
    unit->m_pLink->SendCommand(command);
    if (command == CameraLink::kLightOn) unit->m_bLightState = 1;
    if (command == CameraLink::kLightOff) unit->m_bLightState = 0;
  }
}

void CDlgSet::OnBnClickedShutter() { sendToLinkedCameras(CameraLink::kShutter); }

void CDlgSet::OnBnClickedLight() {
  // The toggle follows the presses in this window, not the lamps: the first press sends "on" to
  // all linked cameras, the next "off", whatever state each one is in.
  const int old = m_nLightToggle;
  m_nLightToggle = old ? 0 : 1;
  sendToLinkedCameras(old == 0 ? CameraLink::kLightOn : CameraLink::kLightOff);
  // The replies to the query bring the states the cameras really have.
  QPointer<CYRALumetView> view(&view_);
  // The timer is tied to the view, not to this window, and the lambda uses no member of the
  // dialog, so the query still goes out if the settings are closed right after the press.
  QTimer::singleShot(2, &view_, [view] {
    if (!view) return;
    for (int i = 0; i < view->m_nCameraCount; ++i) {
      CDlgLive* unit = view->m_pLive[i];
      if (unit && unit->m_pLink) unit->m_pLink->QueryLightState();
    }
  });
}

// Takes the present reading of each region as its ΔT reference, in three steps: collect under each
// unit's lock, save to the ROI file, then store in the units. No unit lock is held during the file
// write, so nobody waiting for one is held up by the disk.
void CDlgSet::OnBnClickedBatchPoint() {
  struct Reference {
    CDlgLive* unit;
    int camera;
    int roi;
    float value;
  };
  std::vector<Reference> taken;
  for (int i = 0; i < view_.m_nCameraCount; ++i) {
    CDlgLive* unit = view_.m_pLive[i];
    if (!unit || !unit->m_bConnected) continue;
    std::lock_guard<std::mutex> hold(unit->m_lock);
    // Tested under the lock, and the lock is kept while the link's regions and the unit's readings
    // are used, so both belong to the same moment.
    if (!unit->m_pLink) continue;
    const auto& rois = unit->m_pLink->rois();
    // Bounds the loop to the slots the arrays have; a negative count gives no regions.
    const int count = std::clamp(unit->m_nRoiCnt, 0, kRoiSlots);
    for (int r = 0; r < count; ++r) {
      const int mode = rois[size_t(r)].MODE;
      // The region's MODE picks the reading: 0 the maximum, 1 the minimum, any other value the
      // average. With a maximum of 80, a minimum of 20 and an average of 45, MODE 1 takes 20.
      const float value = mode == 0   ? unit->m_fRoiMax[r]
                          : mode == 1 ? unit->m_fRoiMin[r]
                                      : unit->m_fRoiAvg[r];
      // Camera and region both count from 0, so region 1 of camera 2 ends up as DELTA_1 in section
      // CAM2.
      taken.push_back({unit, i, r, value});
    }
  }
  const bool saved = updateIniFile(view_.m_strRoiPath, [&](IniFile& roi) {
    for (const Reference& t : taken) {
      roi.setValue(QStringLiteral("CAM%1").arg(t.camera), QStringLiteral("DELTA_%1").arg(t.roi),
                   textnum::fixed(t.value, 1));
    }
  });
  if (!saved) {
    tellSettingsNotSaved(view_.m_nLang);
    return;
  }
  for (const Reference& t : taken) {
    std::lock_guard<std::mutex> hold(t.unit->m_lock);
    t.unit->m_fDeltaRef[t.roi] = t.value;
  }
}

// One allowance for all cameras: the total key keeps the text as typed, the per-camera keys get
// the parsed number with one decimal. The view and the units change only after the save, each unit
// under its own lock.
void CDlgSet::OnBnClickedBatchSet() {
  const QString typed = deltaAllow->text();
  const float allow = float(textnum::toDouble(typed));
  const bool saved = updateIniFile(view_.m_strIniPath, [&](IniFile& ini) {
    ini.setValue(u"SET", u"DELTA_TOTAL_ALLOW", typed);
    for (int i = 0; i < view_.m_nCameraCount; ++i)
      ini.setValue(QStringLiteral("CAM%1").arg(i), u"DELTA_ALLOW", textnum::fixed(allow, 1));
  });
  if (!saved) {
    tellSettingsNotSaved(view_.m_nLang);
    return;
  }
  view_.m_fDeltaTotalAllow = allow;
  for (int i = 0; i < view_.m_nCameraCount; ++i) {
    if (CDlgLive* unit = view_.m_pLive[i]) {
      std::lock_guard<std::mutex> hold(unit->m_lock);
      unit->m_fDeltaAllow = allow;
    }
  }
}

void CDlgSet::OnBnClickedTestOn() {
  if (!view_.m_pPlcClient) {
    messageBox(QStringLiteral("연결되어 있지 않습니다."));
    return;
  }
  // Uses the number now in the box, so an output can be tried before Apply. Only the low eight
  // bits are passed on: 261 becomes 5.
  view_.PlcWriteCoil(true, textnum::toInt(plcDO->text()) & 0xFF);
}

void CDlgSet::OnBnClickedTestOff() {
  if (!view_.m_pPlcClient) {
    messageBox(QStringLiteral("연결되어 있지 않습니다."));
    return;
  }
  view_.PlcWriteCoil(false, 0);
}
