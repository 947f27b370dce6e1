/*
 * Drives the camera settings window through its own widgets and checks what each action leaves
 * behind. A test prepares a camera unit, opens the window on it, clicks or types, then compares
 * the unit's fields, the link's parameters, the two profile files and the recorded messages.
 * Handlers and timer passes are called directly on the test thread, so results can be read
 * straight afterwards, with the unit's lock held where the link or results are touched. The later
 * tests cover the live picture, the bar and the trend, and the last group replaces the camera with
 * a datagram peer on loopback.
 */
#include "monitor/CDlgLiveSet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CameraPeer.h"
#include "UnitViewFixture.h"
#include "camera/CameraLink.h"
#include "monitor/SetupPicture.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "widgets/CiPlotX.h"

namespace {

using monitortest::padded;

// Camera numbers are zero-based here and in the profile sections, but the window title and the
// capture folder count from one: camera 3 is section CAM3, title "4. ..." and folder CAM4.
class LiveSetTest : public monitortest::UnitViewFixture {
 protected:
  // An empty string is how the tests recognise a key that was not written.
  QString ini(const char* key, int camera = 3) const {
    return profileString(view.m_strIniPath, QStringLiteral("CAM%1").arg(camera),
                         QString::fromLatin1(key));
  }
  QString roiIni(const QString& key, int camera = 3) const {
    return profileString(view.m_strRoiPath, QStringLiteral("CAM%1").arg(camera), key);
  }
  // Takes the slot as the grids' double-click does, then opens.
  void open(CDlgLiveSet& w, int camera, int slot = 0, int openedFrom = 0) {
    // Set by the opener, before Open, because the window only gives the slot back: the close tests
    // expect 0 here after a close and would prove nothing if the flag had not been raised first.
    view.m_bSetupInUse[slot] = 1;
    w.Open(camera, slot, openedFrom);
  }
  // The unit must already have a link, and the caller must not hold m_lock, since a std::mutex
  // cannot be locked twice by one thread. The setting is reset first so that nothing from an
  // earlier setup of the same index survives.
  static void setRoi(CDlgLive& u, int k, int mode, bool enabled) {
    std::lock_guard<std::mutex> hold(u.m_lock);
    RoiSetting& r = u.m_pLink->rois()[k];
    r = RoiSetting{};
    r.SX = 1;
    r.SY = 1;
    r.EX = 10;
    r.EY = 10;
    r.MODE = mode;
    r.ENABLE = enabled ? 1 : 0;
  }
  // The order is max, min, avg. The tests pass -100 for all three to stand for an ROI that has no
  // result yet.
  static void setResult(CDlgLive& u, int k, float max, float min, float avg) {
    std::lock_guard<std::mutex> hold(u.m_lock);
    u.m_fRoiMax[k] = max;
    u.m_fRoiMin[k] = min;
    u.m_fRoiAvg[k] = avg;
  }

  // As a fixture member it starts empty for each test and outlives the windows, which are locals
  // of the test body.
  RecordingMessageService messages;
};

// Without dual the stored mode is ignored for display but kept: with dual 0 and OPTION_A 2, radio
// 0 is checked, the four dual controls and radio 1 are hidden, and the unit still holds 2
// afterwards.
TEST_F(LiveSetTest, ShowReadsTheCameraAndHidesTheVisibleControlsWithoutDual) {
  struct Case {
    int dual;
    int stored;       // OPTION_A
    int checkedMode;  // radio checked after the show
  } cases[] = {{1, 1, 1}, {1, 2, 2}, {0, 2, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    CDlgLive& u = linkedUnit(3);
    u.m_bDual = c.dual;
    u.m_nOptionA = c.stored;
    CDlgLiveSet w(view);
    open(w, 3);
    // Puts both inputs in one number for the failure text: dual 1 with stored mode 2 reads 12.
    SCOPED_TRACE(c.dual * 10 + c.stored);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("4. 가열로 4 Set"));
    EXPECT_TRUE(w.displayModeRadio(c.checkedMode)->isChecked());
    // isHidden() tells whether the control itself was hidden, which keeps the check separate from
    // whether the whole window is on screen.
    for (QWidget* control :
         {static_cast<QWidget*>(w.displayModeRadio(1)),
          static_cast<QWidget*>(w.displayModeRadio(2)), static_cast<QWidget*>(w.cmosSetButton()),
          static_cast<QWidget*>(w.lightOnButton()), static_cast<QWidget*>(w.lightOffButton())})
      EXPECT_EQ(control->isHidden(), c.dual == 0);
    EXPECT_EQ(u.m_nOptionA, c.stored);  // showing writes no mode
    EXPECT_TRUE(w.redrawRunning());
  }
}

TEST_F(LiveSetTest, AccessLevelsEnableTheirControls) {
  CDlgLive& u = linkedUnit(3);
  u.m_bDual = 1;
  CDlgLiveSet w(view);
  const std::vector<QWidget*> levelOne = {
      w.roiList(),        w.allDeleteButton(),  w.roiSaveButton(),
      w.cmosSetButton(),  w.offsetEdit(),       w.offsetSetButton(),
      w.emissivityEdit(), w.transmissionEdit(), w.emissivitySetButton(),
      w.roiModeRadio(),   w.maskModeRadio(),    w.flameRadio(0),
      w.flameRadio(1),    w.flameRadio(2)};
  const std::vector<QWidget*> levelTwo = {w.allowEdit(), w.allowSetButton(), w.pointButton(),
                                          w.icpDoEdit()};
  // "never" means never disabled: these stay usable at level 0 as well.
  const std::vector<QWidget*> never = {
      w.currentTCheck(), w.setTCheck(),     w.displayModeRadio(0), w.displayModeRadio(1),
      w.paletteCombo(),  w.applyCheck(),    w.recButton(),         w.captureButton(),
      w.shutterButton(), w.lightOnButton(), w.lightOffButton(),    w.okButton()};
  // The order goes down and then up on one window, so controls must be both switched off (2 to 0)
  // and switched on again (0 to 1). Ascending levels would miss a control that is never disabled
  // again.
  for (int level : {2, 0, 1}) {
    SCOPED_TRACE(level);
    view.AccessLevel = level;
    // Hiding first makes each Open a real change from hidden to shown, so the new level is applied
    // by a fresh show.
    w.hide();
    open(w, 3);
    for (QWidget* c : levelOne)
      EXPECT_EQ(c->isEnabled(), level >= 1) << c->metaObject()->className();
    for (QWidget* c : levelTwo)
      EXPECT_EQ(c->isEnabled(), level == 2) << c->metaObject()->className();
    for (QWidget* c : never) EXPECT_TRUE(c->isEnabled()) << c->metaObject()->className();
  }
}

// Two windows may be open on one unit at once, each in its own slot. The openedFrom argument picks
// the field and key: 0 goes to m_nOptionA and OPTION_A, 1 to m_nOptionA2 and OPTION_A2, so neither
// choice overwrites the other.
TEST_F(LiveSetTest, TheSameCameraFromBothGridsWritesItsOwnModeKey) {
  CDlgLive& u = linkedUnit(3);
  u.m_bDual = 1;
  CDlgLiveSet fromGrid(view), fromSecond(view);
  open(fromGrid, 3, 0, 0);
  open(fromSecond, 3, 1, 1);
  fromGrid.displayModeRadio(1)->click();
  fromSecond.displayModeRadio(2)->click();
  EXPECT_EQ(u.m_nOptionA, 1);
  EXPECT_EQ(u.m_nOptionA2, 2);
  EXPECT_EQ(ini("OPTION_A"), QStringLiteral("1"));
  EXPECT_EQ(ini("OPTION_A2"), QStringLiteral("2"));
}

// OK is not pressed anywhere here: these options must reach the profile from their own control or
// Set button, so closing the window cannot lose them.
TEST_F(LiveSetTest, OptionsWriteTheirKeysAtOnce) {
  CDlgLive& u = linkedUnit(3);
  view.m_bPlcUse = 1;
  view.AccessLevel = 2;
  u.m_nDO = 7;
  CDlgLiveSet w(view);
  open(w, 3);
  EXPECT_EQ(ini("DO"), QStringLiteral("7"));  // every show writes it
  EXPECT_FALSE(w.icpDoEdit()->isHidden());
  // setText() alone is enough, as the field reacts to its text changing. The leading digits count
  // and the rest is dropped, so "12x" stores 12.
  w.icpDoEdit()->setText(QStringLiteral("12x"));
  EXPECT_EQ(u.m_nDO, 12);
  EXPECT_EQ(ini("DO"), QStringLiteral("12"));  // the number, not the text

  w.currentTCheck()->click();
  w.setTCheck()->click();
  // setCurrentIndex() called from code does not emit QComboBox::activated, which stands for a
  // user's choice, so the handler is called by hand.
  w.paletteCombo()->setCurrentIndex(5);
  w.OnCbnSelchangePalette();
  EXPECT_EQ(ini("OPTION_M"), QStringLiteral("1"));
  EXPECT_EQ(ini("OPTION_LV"), QStringLiteral("1"));
  EXPECT_EQ(ini("OPTION_P"), QStringLiteral("5"));
  EXPECT_EQ(u.m_nOptionP, 5);

  w.allowEdit()->setText(QStringLiteral("4.3"));
  w.allowSetButton()->click();
  EXPECT_FLOAT_EQ(u.m_fDeltaAllow, 4.3f);
  EXPECT_EQ(ini("DELTA_ALLOW"), QStringLiteral("4.3"));
  // Zero is the lowest allowance taken, and it is written with one decimal as "0.0". The refused
  // -5 below must leave exactly that text in the profile.
  w.allowEdit()->setText(QStringLiteral("0"));
  w.allowSetButton()->click();
  EXPECT_EQ(ini("DELTA_ALLOW"), QStringLiteral("0.0"));
  w.allowEdit()->setText(QStringLiteral("-5"));
  w.allowSetButton()->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("ΔT 허용값은 0 이상이어야 합니다."));
  EXPECT_EQ(ini("DELTA_ALLOW"), QStringLiteral("0.0"));

  w.emissivityEdit()->setText(QStringLiteral("0.95"));
  // Surrounding blanks are tolerated and do not reach the profile: " 1" is stored as "1", while a
  // field holding nothing but a blank is refused in the test of unusable input.
  w.transmissionEdit()->setText(QStringLiteral(" 1"));
  w.emissivitySetButton()->click();
  EXPECT_EQ(ini("OPTION_EP"), QStringLiteral("0.95"));
  EXPECT_EQ(ini("OPTION_TA"), QStringLiteral("1"));
  // Locked only after the last click. Click handlers run on this same thread, so one that takes
  // m_lock would deadlock if the test already held it.
  std::lock_guard<std::mutex> hold(u.m_lock);
  EXPECT_FLOAT_EQ(u.m_pLink->params().emissivity, 0.95f);
  EXPECT_FLOAT_EQ(u.m_pLink->params().transmission, 1.0f);
}

// Apply checked means manual limits and AUTO 0; unchecked means automatic range and AUTO 1. The
// test goes from automatic to manual, edits the limits, then returns, checking the profile, the
// fields and the link's raw range along the way.
TEST_F(LiveSetTest, ApplySwitchesBetweenTheStoredLimitsAndTheAutomaticRange) {
  CDlgLive& u = linkedUnit(3);
  u.m_bAuto = 1;
  u.m_fManualL = 20.0f;
  u.m_fManualH = 50.0f;
  // The link's range as that link itself converts the given limits.
  auto rawRange = [&u](float low, float high, bool on) {
    // A second link does the conversion from degrees to raw values, so the test needs no copy of
    // the formula. It takes over the parameters of the unit's link first, because the two results
    // are only comparable when both convert with the same settings.
    CameraLink reference;
    reference.Initialize(80, 60);
    {
      // scoped_lock takes both mutexes without risk of a deadlock between them. The block ends
      // before the range is set and read back, since the reference's mutex is locked again below.
      std::scoped_lock hold(u.m_pLink->lock(), reference.lock());
      reference.params() = u.m_pLink->params();
    }
    reference.SetManualRange(low, high, on);
    std::lock_guard<std::mutex> hold(reference.lock());
    return std::make_pair(reference.manualLowRaw(), reference.manualHighRaw());
  };
  // Reads the flag and both raw limits under one lock, so the three values belong to the same
  // state of the link.
  auto linkRange = [&u] {
    std::lock_guard<std::mutex> hold(u.m_pLink->lock());
    return std::make_tuple(u.m_pLink->manualRange(), u.m_pLink->manualLowRaw(),
                           u.m_pLink->manualHighRaw());
  };
  CDlgLiveSet w(view);
  open(w, 3);
  EXPECT_FALSE(w.lowEdit()->isEnabled());

  w.applyCheck()->click();
  EXPECT_EQ(ini("AUTO"), QStringLiteral("0"));
  EXPECT_TRUE(w.applyCheck()->isChecked());
  EXPECT_TRUE(w.rangeSetButton()->isEnabled());
  EXPECT_EQ(w.lowEdit()->text(), QStringLiteral("20.0"));
  EXPECT_EQ(w.highEdit()->text(), QStringLiteral("50.0"));
  const auto manual = rawRange(20.0f, 50.0f, true);
  EXPECT_EQ(linkRange(), std::make_tuple(true, manual.first, manual.second));

  w.lowEdit()->setText(QStringLiteral("15"));
  w.highEdit()->setText(QStringLiteral("45.5"));
  w.rangeSetButton()->click();
  EXPECT_EQ(ini("MANUAL_L"), QStringLiteral("15.0"));
  EXPECT_EQ(ini("MANUAL_H"), QStringLiteral("45.5"));
  // The ends of what the link holds are taken; beyond them the window says why not.
  w.lowEdit()->setText(QStringLiteral("-273"));
  // Both limits are inclusive, so -273 and 10000 are stored without a message.
  w.highEdit()->setText(QStringLiteral("10000"));
  w.rangeSetButton()->click();
  EXPECT_EQ(ini("MANUAL_L"), QStringLiteral("-273.0"));
  EXPECT_EQ(ini("MANUAL_H"), QStringLiteral("10000.0"));
  EXPECT_TRUE(messages.shown.empty());
  // 1e30 parses as a number, so it is the range check that refuses it. Only one message appears
  // and MANUAL_L keeps the -273.0 from the step before.
  w.lowEdit()->setText(QStringLiteral("1e30"));
  w.rangeSetButton()->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("온도 범위는 -273 ~ 10000 °C 사이여야 합니다."));
  EXPECT_EQ(ini("MANUAL_L"), QStringLiteral("-273.0"));

  w.applyCheck()->click();
  EXPECT_EQ(ini("AUTO"), QStringLiteral("1"));
  EXPECT_FALSE(w.lowEdit()->isEnabled());
  EXPECT_FALSE(w.rangeSetButton()->isEnabled());
  // Going back to automatic puts 10 to 70 degrees into the link with the manual flag off, although
  // the stored manual limits are -273 and 10000 at this point.
  const auto automatic = rawRange(10.0f, 70.0f, false);
  EXPECT_EQ(linkRange(), std::make_tuple(false, automatic.first, automatic.second));
}

TEST_F(LiveSetTest, FieldsWithoutAUsableNumberAreRefusedAndNothingChanges) {
  CDlgLive& u = linkedUnit(3);
  view.AccessLevel = 2;
  // With manual limits active the range fields and their button are enabled. This matters because
  // click() on a disabled button does nothing, and the expected message would never come. Access
  // level 2 does the same for the allowance and offset buttons.
  u.m_bAuto = 0;
  CDlgLiveSet w(view);
  open(w, 3);
  // One row is one press of a Set button. Buttons with a single field name that field twice, so
  // the loop can fill two fields in every case. The key is one that must still be missing
  // afterwards; for equal limits, 50 and 50, that is MANUAL_H, since high must be above low.
  struct Case {
    QLineEdit* first;
    const char* firstText;
    QLineEdit* second;
    const char* secondText;
    QPushButton* set;
    const char* key;
  } cases[] = {
      {w.emissivityEdit(), "", w.transmissionEdit(), "0.9", w.emissivitySetButton(), "OPTION_EP"},
      {w.emissivityEdit(), "0", w.transmissionEdit(), "0.9", w.emissivitySetButton(), "OPTION_EP"},
      {w.emissivityEdit(), "1.5", w.transmissionEdit(), "0.9", w.emissivitySetButton(),
       "OPTION_EP"},
      {w.emissivityEdit(), "0.9", w.transmissionEdit(), "abc", w.emissivitySetButton(),
       "OPTION_TA"},
      {w.emissivityEdit(), "0.9", w.transmissionEdit(), "-0.5", w.emissivitySetButton(),
       "OPTION_TA"},
      {w.lowEdit(), "", w.highEdit(), "50", w.rangeSetButton(), "MANUAL_L"},
      {w.lowEdit(), "50", w.highEdit(), "50", w.rangeSetButton(), "MANUAL_H"},
      {w.lowEdit(), "60", w.highEdit(), "x", w.rangeSetButton(), "MANUAL_H"},
      // Limits the link cannot hold (-273 to 10000 degrees), a negative allowance.
      {w.lowEdit(), "1e30", w.highEdit(), "2e30", w.rangeSetButton(), "MANUAL_L"},
      {w.lowEdit(), "-1e30", w.highEdit(), "50", w.rangeSetButton(), "MANUAL_L"},
      {w.lowEdit(), "-273.5", w.highEdit(), "50", w.rangeSetButton(), "MANUAL_L"},
      {w.lowEdit(), "20", w.highEdit(), "10000.5", w.rangeSetButton(), "MANUAL_H"},
      {w.allowEdit(), "-5", w.allowEdit(), "-5", w.allowSetButton(), "DELTA_ALLOW"},
      {w.allowEdit(), "-0.1", w.allowEdit(), "-0.1", w.allowSetButton(), "DELTA_ALLOW"},
      {w.offsetEdit(), " ", w.offsetEdit(), " ", w.offsetSetButton(), "OFFSET"},
      {w.allowEdit(), "-", w.allowEdit(), "-", w.allowSetButton(), "DELTA_ALLOW"},
      // What an input method may type: full-width digits, an ideographic space.
      {w.offsetEdit(), "ï¼", w.offsetEdit(), "ï¼", w.offsetSetButton(), "OFFSET"},
      {w.allowEdit(),
       "ã"
       "2",
       w.allowEdit(),
       "ã"
       "2",
       w.allowSetButton(), "DELTA_ALLOW"},
  };
  // The rows share one window and one unit, so each depends on the earlier refusals having changed
  // nothing: a value let through by one row would also show up in the checks of the next ones.
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.firstText, c.secondText).toStdString());
    messages.shown.clear();
    {
      std::lock_guard<std::mutex> hold(u.m_lock);
      // A value other than zero, so that unusable offset text wrongly taken as 0 would be noticed.
      u.m_pLink->params().temperatureOffset = 1.5f;
    }
    c.first->setText(QString::fromUtf8(c.firstText));
    c.second->setText(QString::fromUtf8(c.secondText));
    c.set->click();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(ini(c.key).isEmpty());
    std::lock_guard<std::mutex> hold(u.m_lock);
    EXPECT_FLOAT_EQ(u.m_pLink->params().temperatureOffset, 1.5f);
    // These are the values the unit starts with. A pair of fields is refused as a whole: a good
    // emissivity of 0.9 beside the transmission "abc" must not be stored either.
    EXPECT_FLOAT_EQ(u.m_pLink->params().emissivity, 0.98f);
    EXPECT_FLOAT_EQ(u.m_fManualL, 10.0f);
    EXPECT_FLOAT_EQ(u.m_fDeltaAllow, 10.0f);
  }
}

TEST_F(LiveSetTest, DisabledControlsLookDisabled) {
  linkedUnit(3);
  view.AccessLevel = 0;
  CDlgLiveSet w(view);
  open(w, 3);
  const QWidget* enabled = w.okButton();
  ASSERT_TRUE(enabled->isEnabled());
  for (QWidget* c : std::initializer_list<QWidget*>{
           w.allowEdit(), w.allowSetButton(), w.pointButton(), w.offsetEdit(), w.offsetSetButton(),
           w.emissivityEdit(), w.cmosSetButton(), w.roiModeRadio(), w.flameRadio(1),
           w.allDeleteButton(), w.roiList()}) {
    SCOPED_TRACE(c->metaObject()->className());
    ASSERT_FALSE(c->isEnabled());
    // Three roles are compared because widgets draw their text with different ones: buttons use
    // ButtonText, edits and lists Text, radio buttons WindowText.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      EXPECT_NE(c->palette().color(QPalette::Disabled, role),
                enabled->palette().color(QPalette::Active, role))
          << role;
  }
}

TEST_F(LiveSetTest, ThePositionColumnShowsWholePositionsOfEverySensor) {
  struct Case {
    int type;
    // The end corner comes before the start corner: {384, 288, 283, 187} is the area from (283,
    // 187) to (384, 288). That row has three digits in all four numbers and so gives the widest
    // text.
    RoiSetting roi;  // EX, EY, SX, SY, LV1, LV2, MODE, ENABLE
  } cases[] = {
      {160, {160, 120, 100, 100, 80.0f, 120.0f, 0, 1}},
      {384, {384, 288, 0, 0, 80.0f, 120.0f, 0, 1}},
      {384, {384, 288, 283, 187, 80.0f, 120.0f, 0, 1}},
  };
  for (const Case& c : cases) {
    CDlgLive& u = unit(3);
    u.m_nType = c.type;
    // The type is set before Relink() and the ROI is written after it, so that the ROI goes into
    // the link the window will read.
    u.Relink();
    u.OnCameraEvent(10, 0);
    {
      std::lock_guard<std::mutex> hold(u.m_lock);
      u.m_pLink->rois()[0] = c.roi;
    }
    CDlgLiveSet w(view);
    open(w, 3);
    QTableWidget* list = w.roiList();
    const QString text = list->item(0, 1)->text();
    SCOPED_TRACE(text.toStdString());
    const int textWidth = QFontMetrics(list->font()).horizontalAdvance(text);
    // The list keeps a few pixels on each side of a cell's text.
    EXPECT_GE(list->columnWidth(1), textWidth + 8);
    // The other half of the rule: the position column must be wide enough for its text, yet all
    // columns together must still fit the viewport. Widening one column therefore means taking the
    // space from another.
    int columns = 0;
    for (int k = 0; k < list->columnCount(); ++k) columns += list->columnWidth(k);
    EXPECT_LE(columns, list->viewport()->width()) << "the last column runs out of the list";
  }
}

TEST_F(LiveSetTest, OkStoresTheFlameModeAndTheNextShowChecksIt) {
  CDlgLive& u = linkedUnit(3);
  view.AccessLevel = 1;
  CDlgLiveSet w(view);
  open(w, 3, 2);
  w.flameRadio(2)->click();
  w.okButton()->click();
  EXPECT_EQ(u.m_nFlame, 2);
  EXPECT_EQ(ini("FLAME"), QStringLiteral("2"));
  EXPECT_TRUE(w.isHidden());
  EXPECT_FALSE(w.redrawRunning());
  EXPECT_EQ(view.m_bSetupInUse[2].load(), 0);

  // Pairs of stored value and radio expected. A stored value beyond the last radio, such as 5,
  // checks the last one, so one radio is checked in every case.
  const std::pair<int, int> shows[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}};
  for (const auto& [stored, checked] : shows) {
    u.m_nFlame = stored;
    open(w, 3, 2);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(w.flameRadio(r)->isChecked(), r == checked) << stored;
    w.close();
  }
}

TEST_F(LiveSetTest, CloseBoxFreesTheSlotAndSavesNothing) {
  CDlgLive& u = linkedUnit(3);
  CDlgLiveSet w(view);
  open(w, 3, 1);
  // setChecked() works whatever the access level, where click() would do nothing on a disabled
  // radio. The choice stays in the window: only OK copies it to m_nFlame and the FLAME key.
  w.flameRadio(1)->setChecked(true);
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(w.isHidden());
  EXPECT_FALSE(w.redrawRunning());
  EXPECT_EQ(view.m_bSetupInUse[1].load(), 0);
  EXPECT_EQ(u.m_nFlame, 0);
  EXPECT_TRUE(ini("FLAME").isEmpty());

  // Once freed, the slot is no longer this window's: another window took it.
  view.m_bSetupInUse[1] = 1;
  // Qt sends a close event even to a window that is already hidden, so the release code can run
  // twice. The second run must not clear a flag that now belongs to another window.
  w.close();
  EXPECT_EQ(view.m_bSetupInUse[1].load(), 1);
  view.m_bSetupInUse[0] = 1;
  CDlgLiveSet never(view);  // never opened: holds no slot
  never.close();
  EXPECT_EQ(view.m_bSetupInUse[0].load(), 1);
  EXPECT_EQ(view.m_bSetupInUse[1].load(), 1);
}

// Enter reaches the focused field (the window's key handling lets it through)
// and neither Enter nor Esc closes the window.
TEST_F(LiveSetTest, EnterAndEscGoToTheFocusedFieldAndNeverCloseTheWindow) {
  linkedUnit(3);
  view.AccessLevel = 2;  // the field is enabled
  CDlgLiveSet w(view);
  open(w, 3);
  int entered = 0;
  QObject::connect(w.offsetEdit(), &QLineEdit::returnPressed, [&] { ++entered; });
  for (int key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Enter}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // The key goes to the field first and then straight to the window, so both the field's
    // reaction and the window's own key handling are exercised.
    QCoreApplication::sendEvent(w.offsetEdit(), &press);
    QCoreApplication::sendEvent(&w, &press);
    EXPECT_TRUE(w.isVisible()) << key;
  }
  // Return and Enter each emit returnPressed, Escape does not: two out of three keys.
  EXPECT_EQ(entered, 2);
}

// The mode picks which result becomes the reference: 0 the maximum, 1 the minimum, 2 the average.
// ROI 1 has mode 1 and results 60, 25 and 35, so DELTA_1 becomes 25.0.
TEST_F(LiveSetTest, PointTakesEachResultByModeAndKeepsTheReferenceOfAnRoiWithoutOne) {
  CDlgLive& u = linkedUnit(3);
  view.AccessLevel = 2;
  view.m_bDeltaUse = 1;
  CDlgLiveSet w(view);
  open(w, 3);

  u.m_nRoiCnt = 0;
  // With no ROIs the press must not even create the ROI file.
  w.pointButton()->click();
  EXPECT_FALSE(QFile::exists(view.m_strRoiPath));

  setRoi(u, 0, 0, true);
  setRoi(u, 1, 1, false);  // disabled ROIs take their reference too
  setRoi(u, 2, 2, true);
  setRoi(u, 3, 0, true);
  setResult(u, 0, 50.0f, 20.0f, 30.0f);
  setResult(u, 1, 60.0f, 25.0f, 35.0f);
  setResult(u, 2, 70.0f, 30.0f, 36.5f);
  setResult(u, 3, -100.0f, -100.0f, -100.0f);  // no result yet
  // A reference taken earlier. ROI 3 has no result, so this value must survive in the unit and in
  // the list, and no DELTA_3 key may be written from the -100 placeholder.
  u.m_fDeltaRef[3] = 12.5f;
  u.m_nRoiCnt = 4;
  w.pointButton()->click();
  EXPECT_EQ(roiIni(QStringLiteral("DELTA_0")), QStringLiteral("50.0"));
  EXPECT_EQ(roiIni(QStringLiteral("DELTA_1")), QStringLiteral("25.0"));
  EXPECT_EQ(roiIni(QStringLiteral("DELTA_2")), QStringLiteral("36.5"));
  EXPECT_TRUE(roiIni(QStringLiteral("DELTA_3")).isEmpty());
  EXPECT_FLOAT_EQ(u.m_fDeltaRef[3], 12.5f);
  EXPECT_EQ(w.roiList()->item(2, 5)->text(), QStringLiteral("36.5"));  // the list refilled
  EXPECT_EQ(w.roiList()->item(3, 5)->text(), QStringLiteral("12.5"));
}

TEST_F(LiveSetTest, CaptureSavesWhatItHasAndSaysWhich) {
  CDlgLive& u = linkedUnit(3);
  view.setRecordRoot(home.path() + QStringLiteral("/rec/"));
  // Fixed names make the path predictable: record root, date, CAM4 for camera 3, USER, then the
  // time with _IR or _CMOS.
  view.setDateTimeNames({QStringLiteral("20261217"), QStringLiteral("081500"), QString()});
  const QString folder = home.path() + QStringLiteral("/rec/20261217/CAM4/USER");
  const QString ir = folder + QStringLiteral("/081500_IR.jpg");
  const QString cmos = folder + QStringLiteral("/081500_CMOS.jpg");
  CDlgLiveSet w(view);
  open(w, 3);

  w.captureButton()->click();  // no folder: nothing can be saved
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_FALSE(messages.shown[0].text.contains(QStringLiteral("저장완료")));
  EXPECT_FALSE(QFile::exists(ir));

  // The test creates the folder itself because a capture does not: the press before this one found
  // none, saved nothing and gave a message without the word for saved.
  ASSERT_TRUE(QDir().mkpath(folder));
  w.captureButton()->click();  // no visible image: the picture alone
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("저장완료")));
  EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("081500_IR.jpg")));
  EXPECT_FALSE(messages.shown[1].text.contains(QStringLiteral("CMOS")));
  EXPECT_TRUE(QFile::exists(ir));
  EXPECT_FALSE(QFile::exists(cmos));

  {
    std::lock_guard<std::mutex> hold(u.m_lock);
    // cv::Mat takes rows before columns while cv::Size takes width first, so this 48 by 64 image
    // is expected below as Size(64, 48). Only the size is compared, since JPEG does not keep exact
    // pixel values.
    u.m_matVisible = cv::Mat(48, 64, CV_8UC3, cv::Scalar(10, 200, 30));
  }
  w.captureButton()->click();
  ASSERT_EQ(messages.shown.size(), 3u);
  EXPECT_TRUE(messages.shown[2].text.contains(QStringLiteral("081500_CMOS.jpg")));
  const cv::Mat saved = cv::imread(cmos.toStdString());
  EXPECT_EQ(saved.size(), cv::Size(64, 48));  // at its own size
}

// One window object serves camera 3 and then camera 4. The first unit is given values unlike those
// expected for the second, so any control not refilled by the second show still displays camera
// 3's state and fails.
TEST_F(LiveSetTest, AnotherCameraAndLevelReplaceEverythingAtTheNextShow) {
  CDlgLive& first = linkedUnit(3);
  first.m_bDual = 1;
  first.m_bAuto = 0;
  first.m_nFlame = 1;
  first.m_nOptionA = 2;
  first.m_bUserRecRequest = 1;
  CDlgLive& second = linkedUnit(4);
  view.AccessLevel = 2;
  CDlgLiveSet w(view);
  open(w, 3);
  EXPECT_EQ(w.recButton()->text(), QStringLiteral("Rec End"));
  w.close();

  view.AccessLevel = 0;
  open(w, 4);
  EXPECT_EQ(w.cameraIndex(), 4);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("5. 가열로 5 Set"));
  EXPECT_TRUE(w.displayModeRadio(0)->isChecked());
  EXPECT_TRUE(w.displayModeRadio(2)->isHidden());
  EXPECT_FALSE(w.applyCheck()->isChecked());
  EXPECT_FALSE(w.lowEdit()->isEnabled());
  EXPECT_TRUE(w.flameRadio(0)->isChecked());
  EXPECT_FALSE(w.offsetEdit()->isEnabled());
  EXPECT_EQ(w.recButton()->text(), QStringLiteral("Rec Start"));
  EXPECT_EQ(second.m_nOptionA, 0);
}

// The link can go away while the window is open. Timer passes, buttons and a new show must then
// cope with a null m_pLink, neither crashing nor writing references.
TEST_F(LiveSetTest, AnUnlinkedCameraIsLeftAloneByEveryStep) {
  CDlgLive& u = linkedUnit(3);
  view.AccessLevel = 2;
  u.m_nRoiCnt = 1;
  CDlgLiveSet w(view);
  open(w, 3);
  // One pass with the link present first, so the next pass meets the loss of a link it has already
  // used.
  w.OnTimer();
  u.StopLink();
  ASSERT_EQ(u.m_pLink, nullptr);
  w.OnTimer();
  w.offsetEdit()->setText(QStringLiteral("2"));
  // OK stands last because it hides the window, and the other buttons should be pressed while it
  // is still open.
  for (QPushButton* b : {w.shutterButton(), w.lightOnButton(), w.lightOffButton(),
                         w.offsetSetButton(), w.pointButton(), w.okButton()})
    b->click();
  // The light queries fall due with no link.
  testsupport::pump(20);
  EXPECT_FALSE(QFile::exists(view.m_strRoiPath));
  open(w, 3);  // shows without a link
  // The typed 2 is gone: without a link to read from, the show fills in 0.00.
  EXPECT_EQ(w.offsetEdit()->text(), QStringLiteral("0.00"));
}

// The live view.

TEST(SetupPicture, AlignmentShiftsTheVisibleImageAndFillsWithBlack) {
  // A plain image without any black pixel, so every black pixel in the result must come from the
  // fill.
  const cv::Mat visible(30, 40, CV_8UC3, cv::Scalar(200, 200, 200));
  // A positive shift moves the image left or up and the output keeps its size. With dx 5 on 40 by
  // 30 pixels, the 5 right columns are black and 35 * 30 = 1050 pixels stay filled. A dsize of 40
  // enlarges the image and leaves no gap.
  struct Case {
    int dx, dy, dsize;
    int blackRight, blackBottom;  // columns and rows of black at the right and bottom
  } cases[] = {{5, 0, 0, 5, 0}, {0, 3, 0, 0, 3}, {0, 0, 0, 0, 0}, {0, 0, 40, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx * 100 + c.dy * 10 + c.dsize);
    const cv::Mat out = setuppicture::alignVisible(visible, c.dx, c.dy, c.dsize);
    ASSERT_EQ(out.size(), visible.size());
    cv::Mat grey;
    cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);
    const int w = out.cols - c.blackRight, h = out.rows - c.blackBottom;
    // The two counts work together: the first shows that the kept area has no holes, the second
    // that nothing outside it is filled.
    EXPECT_EQ(cv::countNonZero(grey(cv::Rect(0, 0, w, h))), w * h);
    EXPECT_EQ(cv::countNonZero(grey), w * h);
  }
  // -40 takes away the whole width of 40 and -100 more than that. Nothing is left to draw, so the
  // result must be a black image of the usual size, not an empty one or an exception.
  for (int dsize : {-40, -100}) {
    const cv::Mat out = setuppicture::alignVisible(visible, 0, 0, dsize);
    ASSERT_EQ(out.size(), visible.size());
    // countNonZero() accepts one channel only, so reshape(1) lays the three colour channels side
    // by side.
    EXPECT_EQ(cv::countNonZero(out.reshape(1)), 0) << dsize;
  }
}

TEST_F(LiveSetTest, APassResetsAnAlignmentAboveAThousand) {
  CDlgLive& u = linkedUnit(3);
  u.m_bDual = 1;
  u.m_nOptionA = 2;
  {
    std::lock_guard<std::mutex> hold(u.m_lock);
    u.m_matThermal = cv::Mat(60, 80, CV_8UC1, cv::Scalar(120));
    u.m_matVisible = cv::Mat(48, 64, CV_8UC3, cv::Scalar(50, 60, 70));
    // Just one of the three values is above 1000, yet the pass must clear all of them, including
    // the harmless 3 and 4.
    u.m_pLink->alignment() = {1001, 3, 4};
  }
  CDlgLiveSet w(view);
  open(w, 3);
  w.OnTimer();
  std::lock_guard<std::mutex> hold(u.m_lock);
  EXPECT_EQ(u.m_pLink->alignment().xOffset, 0);
  EXPECT_EQ(u.m_pLink->alignment().yOffset, 0);
  EXPECT_EQ(u.m_pLink->alignment().sizeDelta, 0);
}

TEST_F(LiveSetTest, BarLabelsTakeThePaletteColours) {
  CDlgLive& u = linkedUnit(3);
  {
    std::lock_guard<std::mutex> hold(u.m_lock);
    u.m_matThermal = cv::Mat(60, 80, CV_8UC1, cv::Scalar(120));
  }
  u.m_bAuto = 0;
  u.m_fManualL = 20.0f;
  u.m_fManualH = 80.0f;
  CDlgLiveSet w(view);
  open(w, 3);
  // The same colour as lower and upper bound makes inRange() count exact matches only, so blended
  // edge pixels of the text do not count.
  auto countColour = [](const cv::Mat& image, const cv::Rect& area, const cv::Scalar& colour) {
    cv::Mat hits;
    cv::inRange(image(area), colour, colour, hits);
    return cv::countNonZero(hits);
  };
  // Gray: the top is white, the bottom black; Gray-Invert the other way round.
  for (int palette : {0, 1}) {
    u.m_nOptionP = palette;
    w.RenderLiveImage();
    const cv::Mat& bar = w.barImage();
    // Two bands of 15 rows, each kept 5 rows away from its end of the bar: rows 5 to 19, and the
    // same distance from the bottom.
    const cv::Rect top(0, 5, bar.cols, 15), bottom(0, bar.rows - 20, bar.cols, 15);
    const cv::Scalar light(255, 255, 255), dark(0, 0, 0);
    // Looks for the colour opposite to the background of the band. With palette 0 the top is
    // white, so black pixels there can only come from the label.
    EXPECT_GT(countColour(bar, top, palette == 0 ? dark : light), 0) << palette;
    EXPECT_GT(countColour(bar, bottom, palette == 0 ? light : dark), 0) << palette;
  }
}

// Twelve ROIs are set up but the trend has ten channels. Index 1 uses the average, index 2 is
// disabled and index 4 loses its result after the loop.
TEST_F(LiveSetTest, TrendTakesEnabledRoisOneToTenByMode) {
  CDlgLive& u = linkedUnit(3);
  for (int k = 0; k < 12; ++k) {
    setRoi(u, k, k == 1 ? 2 : 0, k != 2);
    setResult(u, k, 40.0f + k, 10.0f, 36.5f);
  }
  setResult(u, 4, -100.0f, -100.0f, -100.0f);
  CDlgLiveSet w(view);
  open(w, 3);
  // Two direct passes give the expected two points per channel. A Qt timer needs a running event
  // loop, so the window's own timer does not add passes between these lines.
  w.OnTimer();
  w.OnTimer();
  CiPlotX& plot = *w.plot();
  ASSERT_EQ(plot.channelCount(), 10);
  EXPECT_EQ(plot.channelTitle(9), QStringLiteral("ROI 10"));
  EXPECT_EQ(plot.pointCount(0), 2);
  EXPECT_EQ(plot.pointCount(1), 2);
  EXPECT_EQ(plot.pointCount(2), 0);  // ROI 3 disabled
  EXPECT_EQ(plot.pointCount(4), 0);  // no result
  EXPECT_EQ(w.m_nPassesSinceShown, 2);
  EXPECT_TRUE(w.sensorLabel()->text().startsWith(QStringLiteral("sensor T: ")));

  w.OnPlotChannelClick(4);
  for (int c = 0; c < 10; ++c) EXPECT_EQ(plot.channelLineWidth(c), c == 4 ? 3 : 1);
  w.OnPlotChannelClick(7);
  for (int c = 0; c < 10; ++c) EXPECT_EQ(plot.channelLineWidth(c), c == 7 ? 3 : 1);

  w.close();
  open(w, 3);
  EXPECT_EQ(plot.pointCount(0), 0);  // every show starts a new trend
}

// Against the camera's command port over loopback.

class LiveSetPeerTest : public LiveSetTest {
 protected:
  // The peer must be bound before Relink(), which sends the start-up datagrams. These are received
  // and cleared so that received[0] in a test is that test's own first command. A failed ASSERT
  // here makes googletest skip the test body.
  void SetUp() override {
    port = monitortest::freeCameraPort(5);
    ASSERT_GT(port, 0);
    camera = monitortest::commandPeer(port);
    ASSERT_TRUE(camera->bound());
    CDlgLive& u = unit(3);
    u.m_strIP = QStringLiteral("127.0.0.2");
    u.m_nPort = port;
    u.m_nType = 80;
    u.Relink();
    ASSERT_TRUE(camera->receive(5));  // the link's start-up sequence
    camera->received.clear();
  }

  monitortest::LinkBindScope bind;
  int port = 0;
  std::unique_ptr<testsupport::DatagramPeer> camera;
};

// Each command is filled up to a multiple of four bytes: the 13 characters of the offset command
// go out as 16, "N" and "LN" as 4, and the 8 of the light query need no filling.
TEST_F(LiveSetPeerTest, CommandsReachTheCameraInTheirDatagrams) {
  view.AccessLevel = 1;
  unit(3).m_bDual = 1;
  CDlgLiveSet w(view);
  open(w, 3);
  w.offsetEdit()->setText(QStringLiteral("-2.5"));
  w.offsetSetButton()->click();
  w.shutterButton()->click();
  w.lightOnButton()->click();
  // Three clicks, four datagrams: switching the light on is followed by a query of its state.
  ASSERT_TRUE(camera->receive(4));
  EXPECT_EQ(camera->received[0], padded("QC00M05Of-2.5", 16));
  EXPECT_EQ(camera->received[1], padded("N", 4));
  EXPECT_EQ(camera->received[2], padded("LN", 4));
  EXPECT_EQ(camera->received[3], padded("QC00C04I", 8));  // the light query after it
  std::lock_guard<std::mutex> hold(unit(3).m_lock);
  EXPECT_FLOAT_EQ(unit(3).m_pLink->params().temperatureOffset, -2.5f);
  // The offset goes to the camera and the link's parameters only; unlike emissivity and
  // transmission, it gets no profile key.
  EXPECT_TRUE(ini("OFFSET").isEmpty());
}

}  // namespace
