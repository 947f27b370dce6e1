/*
 * Runs the dialog that edits one ROI's two levels and mode, and judges it by the ROI left behind
 * in the unit's camera link. A case seeds a slot through setRoi, opens the dialog on a camera and
 * slot index, types or clicks, then reads the slot back through roi. OK is the step that stores
 * levels and mode, while the full-screen button writes the corners at once.
 */
#include "monitor/CDlgTemp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <mutex>

#include "UnitViewFixture.h"
#include "camera/CameraLink.h"
#include "platform/MessageService.h"

namespace {

class TempTest : public monitortest::UnitViewFixture {
 protected:
  // Returns a copy made under the link's lock, which is free again on return, so no test holds it
  // while it drives the dialog. The index is not checked; a negative one would become a huge
  // size_t.
  RoiSetting roi(CDlgLive& u, int i) {
    std::lock_guard<std::mutex> hold(u.m_pLink->lock());
    return u.m_pLink->rois()[static_cast<size_t>(i)];
  }
  void setRoi(CDlgLive& u, int i, const RoiSetting& r) {
    std::lock_guard<std::mutex> hold(u.m_pLink->lock());
    u.m_pLink->rois()[static_cast<size_t>(i)] = r;
  }
  // The eight values all differ, so a field stored in the wrong place shows up.
  static RoiSetting sample() {
    RoiSetting r;
    r.SX = 3;
    r.SY = 4;
    r.EX = 20;
    r.EY = 30;
    r.LV1 = 80.0f;
    r.LV2 = 120.0f;
    r.MODE = 1;
    r.ENABLE = 0;
    return r;
  }
};

TEST_F(TempTest, OpensWithTheRoisLevelsModeAndNumber) {
  CDlgLive& u = linkedUnit(2);
  setRoi(u, 4, sample());
  CDlgTemp dlg(view, 2, 4);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("5 ROI Set"));
  EXPECT_EQ(dlg.warningEdit()->text(), QStringLiteral("80.0"));
  EXPECT_EQ(dlg.dangerEdit()->text(), QStringLiteral("120.0"));
  EXPECT_FALSE(dlg.modeRadio(0)->isChecked());
  EXPECT_TRUE(dlg.modeRadio(1)->isChecked());
}

TEST_F(TempTest, OkStoresLevelsAndModeAndLeavesCornersAndEnable) {
  CDlgLive& u = linkedUnit(2);
  setRoi(u, 4, sample());
  CDlgTemp dlg(view, 2, 4);
  // 75.25 has more decimals than the one digit the dialog opens with; it must be stored unrounded.
  dlg.warningEdit()->setText(QStringLiteral("75.25"));
  dlg.dangerEdit()->setText(QStringLiteral("60 deg"));  // the leading number counts
  dlg.modeRadio(2)->setChecked(true);
  dlg.OnBnClickedOk();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  const RoiSetting r = roi(u, 4);
  EXPECT_FLOAT_EQ(r.LV1, 75.25f);
  EXPECT_FLOAT_EQ(r.LV2, 60.0f);  // below LV1 is allowed
  EXPECT_EQ(r.MODE, 2);
  EXPECT_EQ(r.SX, 3);
  EXPECT_EQ(r.EY, 30);
  EXPECT_EQ(r.ENABLE, 0);
  // Only that slot changed.
  EXPECT_FLOAT_EQ(roi(u, 3).LV1, RoiSetting{}.LV1);
}

TEST_F(TempTest, ALevelWithoutANumberIsRefusedAndTheRoiKeepsItsLevels) {
  CDlgLive& u = linkedUnit(2);
  RecordingMessageService messages;
  struct Case {
    const char* lv1;  // UTF-8
    const char* lv2;
  } cases[] = {{"abc", "120"}, {"80", "abc"}, {"８０", "120"},  // full-width digits
               {"", "120"},    {"80", "  "},  {"-", "120"},    {".", "120"}, {"e5", "120"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lv1) + " / " + c.lv2);
    for (const int lang : {1, 0}) {
      view.m_nLang = lang;
      // The pass before ended by storing 70, 95.5 and mode 0, so the ROI has to be seeded again.
      setRoi(u, 4, sample());
      messages.shown.clear();
      CDlgTemp dlg(view, 2, 4);
      dlg.warningEdit()->setText(QString::fromUtf8(c.lv1));
      dlg.dangerEdit()->setText(QString::fromUtf8(c.lv2));
      dlg.modeRadio(0)->setChecked(true);
      dlg.show();
      // Enter runs OK as the button does.
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(dlg.warningEdit(), &enter);
      // Asserted, not expected, because shown[0] is read next.
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text,
                lang ? QStringLiteral("경고 레벨과 위험 레벨에 숫자를 입력하세요.")
                     : QStringLiteral("Enter a number for each level."));
      EXPECT_TRUE(dlg.isVisible());
      EXPECT_NE(dlg.result(), QDialog::Accepted);
      const RoiSetting r = roi(u, 4);
      EXPECT_FLOAT_EQ(r.LV1, 80.0f);
      EXPECT_FLOAT_EQ(r.LV2, 120.0f);
      EXPECT_EQ(r.MODE, 1);  // the mode waits for an OK that is taken
      // Corrected, the same dialog takes it.
      dlg.warningEdit()->setText(QStringLiteral("70"));
      dlg.dangerEdit()->setText(QStringLiteral("95.5"));
      dlg.OnBnClickedOk();
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
      EXPECT_FLOAT_EQ(roi(u, 4).LV1, 70.0f);
      EXPECT_FLOAT_EQ(roi(u, 4).LV2, 95.5f);
      EXPECT_EQ(roi(u, 4).MODE, 0);
      EXPECT_EQ(messages.shown.size(), 1u);
    }
  }
}

TEST_F(TempTest, AnUnknownModeShowsNoRadioAndSavesAsAverage) {
  CDlgLive& u = linkedUnit(2);
  RoiSetting r = sample();
  r.MODE = 5;
  setRoi(u, 0, r);
  CDlgTemp dlg(view, 2, 0);
  for (int m = 0; m < 3; ++m) EXPECT_FALSE(dlg.modeRadio(m)->isChecked());
  dlg.OnBnClickedOk();
  // With no radio checked OK stores 2, so the 5 does not survive even when nobody chose a mode.
  EXPECT_EQ(roi(u, 0).MODE, 2);
}

TEST_F(TempTest, FullScreenCoversTheSensorAndStaysWhenClosedWithoutOk) {
  CDlgLive& u = unit(2);
  u.m_nType = 160;
  // Relink comes after the type and before setRoi, so the slot is written in the link that the
  // dialog will use.
  u.Relink();
  setRoi(u, 1, sample());
  CDlgTemp dlg(view, 2, 1);
  dlg.warningEdit()->setText(QStringLiteral("10"));
  dlg.OnBnClickedFullScreen();
  RoiSetting r = roi(u, 1);
  EXPECT_EQ(r.SX, 0);
  EXPECT_EQ(r.SY, 0);
  // The far corner is the sensor size itself, 160 and 120, not the last pixel 159 and 119.
  EXPECT_EQ(r.EX, 160);
  EXPECT_EQ(r.EY, 120);
  dlg.close();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  r = roi(u, 1);
  EXPECT_EQ(r.EX, 160);
  EXPECT_FLOAT_EQ(r.LV1, 80.0f);  // the typed level was dropped
}

TEST_F(TempTest, EnterAppliesFromAnyControlAndEscDoesNot) {
  CDlgLive& u = linkedUnit(2);
  setRoi(u, 0, sample());
  CDlgTemp dlg(view, 2, 0);
  dlg.dangerEdit()->setText(QStringLiteral("99.5"));
  dlg.show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&dlg, &esc);
  // QDialog closes on Esc by default; this dialog has to stay open.
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FLOAT_EQ(roi(u, 0).LV2, 120.0f);
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  // Key_Enter is the keypad key; the test above sends Key_Return. Here it goes to a radio button
  // instead of an edit.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
  QCoreApplication::sendEvent(dlg.modeRadio(0), &enter);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FLOAT_EQ(roi(u, 0).LV2, 99.5f);
}

TEST_F(TempTest, NoLinkOrAnIndexOutOfRangeChangesNothing) {
  CDlgTemp unlinked(view, 2, 0);
  unlinked.OnBnClickedFullScreen();
  unlinked.OnBnClickedOk();
  EXPECT_FALSE(unit(2).linked());

  CDlgLive& u = linkedUnit(3);
  const RoiSetting before = roi(u, 19);
  // One below the range, the first index past slot 19, and one far out.
  for (int index : {-1, 20, 1000}) {
    CDlgTemp dlg(view, 3, index);
    dlg.warningEdit()->setText(QStringLiteral("1"));
    dlg.OnBnClickedFullScreen();
    dlg.OnBnClickedOk();
  }
  CDlgTemp noCamera(view, 200, 0);
  noCamera.OnBnClickedOk();
  EXPECT_EQ(roi(u, 19).EX, before.EX);
  EXPECT_FLOAT_EQ(roi(u, 19).LV1, before.LV1);
  // Pulling -1 up to 0 or 20 down to 19 would put the typed 1 into one of the two slots compared
  // here.
  EXPECT_FLOAT_EQ(roi(u, 0).LV1, RoiSetting{}.LV1);
}

}  // namespace
