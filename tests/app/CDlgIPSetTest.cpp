/*
 * Drives the camera settings dialog without an event loop: a test stores values in a unit,
 * constructs a CDlgIPSet for that camera, edits its widgets, then calls a button handler or sends
 * an event. The fields are filled at construction, so stored values must be in place before that.
 * What counts afterwards is spread over four places: the dialog's result, the unit's members, the
 * view's link flag and the ini file. The tests compare these to tell saving, linking and unlinking
 * apart.
 */
#include "app/CDlgIPSet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <vector>

#include "../monitor/CameraPeer.h"
#include "../monitor/UnitViewFixture.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"

namespace {

using monitortest::UnitViewFixture;

// Gives camera index 3 known settings that differ from what the tests later type in, so a changed
// value can only come from the dialog.
class IPSetTest : public UnitViewFixture {
 protected:
  void SetUp() override {
    // Group numbers count from 1, so slot 0 is left alone and name 1 becomes the first entry of
    // the combo box.
    for (int g = 1; g < ViewRecord::kGroupNames; ++g) view.m_strGroupName[g] = QStringLiteral("라인%1").arg(g);
    // One blank name in the middle shows whether the list skips it; skipping would move each later
    // group down by one and save the wrong number.
    view.m_strGroupName[3].clear();
    CDlgLive& u = unit(3);
    u.m_strIP = QStringLiteral("192.168.1.14");
    u.m_nPort = 32014;
    u.m_nType = 160;
    u.m_nGroup = 2;
    u.m_bDual = 1;
  }

  // The lines of a section as they stand in the file.
  QStringList sectionLines(const QString& section) const {
    // Reads the raw file so that key order and exact spelling are tested. A missing file and an
    // empty section both give an empty list, so tests that expect no save at all check for the
    // file itself.
    QFile f(view.m_strIniPath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    bool inside = false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
      if (line.startsWith(u'[')) {
        // The whole line must match, so CAM3 does not also pick up CAM30, and any other header
        // ends the section.
        inside = line == QStringLiteral("[%1]").arg(section);
        continue;
      }
      if (inside) out << line.trimmed();
    }
    return out;
  }

  static void press(QWidget* target, int key) {
    // sendEvent returns after the event is handled, so its effect can be checked on the next line.
    // A key press the target does not accept goes on to its parent widgets, which is how a child
    // field can reach the dialog.
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
  }
};

TEST_F(IPSetTest, OpensWithTheUnitsSettings) {
  CDlgIPSet dlg(view, 3);
  // The title counts cameras from 1 while the index and the ini section count from 0: index 3 is
  // "Cam 4" but is saved under CAM3.
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Cam 4 Set"));
  EXPECT_EQ(dlg.addressEdit()->text(), QStringLiteral("192.168.1.14"));
  EXPECT_EQ(dlg.portEdit()->text(), QStringLiteral("32014"));
  EXPECT_EQ(dlg.nameEdit()->text(), QStringLiteral("가열로 4"));
  ASSERT_EQ(dlg.groupBox()->count(), 20);
  EXPECT_EQ(dlg.groupBox()->itemText(0), QStringLiteral("라인1"));
  EXPECT_EQ(dlg.groupBox()->itemText(2), QString());  // empty names keep their place
  EXPECT_EQ(dlg.groupBox()->currentIndex(), 1);
  EXPECT_FALSE(dlg.typeRadio(0)->isChecked());
  EXPECT_TRUE(dlg.typeRadio(1)->isChecked());
  EXPECT_FALSE(dlg.typeRadio(2)->isChecked());
  EXPECT_TRUE(dlg.dualCheck()->isChecked());
  EXPECT_FALSE(dlg.copyCheck()->isChecked());
  // The dialog is not shown here, so isVisible would be false for any control; isVisibleTo tells
  // whether this one is hidden in its own right.
  EXPECT_FALSE(dlg.modifyCheck()->isVisibleTo(&dlg));
}

TEST_F(IPSetTest, OkWritesTheEightKeysInOrderAndForm) {
  CDlgIPSet dlg(view, 3);
  dlg.addressEdit()->setText(QStringLiteral("10.1.2.33"));
  // Leading digits are enough for a port: the trailing letter is dropped and 32033 is saved.
  dlg.portEdit()->setText(QStringLiteral("32033x"));
  dlg.nameEdit()->setText(QStringLiteral("압연 3"));
  dlg.typeRadio(2)->setChecked(true);
  dlg.dualCheck()->setChecked(false);
  dlg.copyCheck()->setChecked(true);
  // The saved group is the combo index plus one, so the last entry, 19, becomes GROUP=20.
  dlg.groupBox()->setCurrentIndex(19);
  dlg.OnBnClickedOk();

  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(sectionLines(QStringLiteral("CAM3")),
            QStringList({"IP=10.1.2.33", "PORT=32033", "TYPE=320", "POS=압연 3", "DUAL=0",
                         "GROUP=20", "COPY=1", "MODIFY=0"}));
  const CDlgLive& u = unit(3);
  EXPECT_EQ(u.m_strIP, QStringLiteral("10.1.2.33"));
  EXPECT_EQ(u.m_nPort, 32033);
  EXPECT_EQ(u.m_nType, 320);
  EXPECT_EQ(u.m_nGroup, 20);
  EXPECT_EQ(u.m_bCopy, 1);
  EXPECT_FALSE(view.m_bLink[3]);  // OK alone never links
}

TEST_F(IPSetTest, GroupOutsideTheListSavesNoGroup) {
  unit(3).m_nGroup = 25;
  CDlgIPSet dlg(view, 3);
  // Group 25 would need index 24 in a list of 20, so nothing is selected. Saving then adds one to
  // -1 and stores 0, which means no group.
  EXPECT_EQ(dlg.groupBox()->currentIndex(), -1);
  dlg.OnBnClickedOk();
  EXPECT_TRUE(sectionLines(QStringLiteral("CAM3")).contains(QStringLiteral("GROUP=0")));
  EXPECT_EQ(unit(3).m_nGroup, 0);
}

// The demo's own cameras are stored as 384: OK without an edit once saved them
// as 80, and the relink then ran an 80 x 60 camera on a 384 x 288 stream.
TEST_F(IPSetTest, StoredTypeChecksItsSensorAndSurvivesAnOkWithoutEdits) {
  const struct {
    int stored;
    int radio;  // checked on opening, -1 for none
    int click;  // radio clicked before OK, -1 for none
    int saved;
  } cases[] = {
      {80, 0, -1, 80}, {160, 1, -1, 160}, {320, 2, -1, 320}, {384, 2, -1, 384}, {640, -1, -1, 640},
      {0, -1, -1, 0},  {384, 2, 0, 80},   {384, 2, 1, 160},  {640, -1, 2, 320}, {160, 1, 2, 320},
  };
  for (const auto& c : cases) {
    // The OK of the round before has overwritten the unit, so the stored type is set anew before
    // the next dialog reads it. 384 checks the same radio as 320, so the radio alone cannot say
    // what was stored: the old number has to be kept until a different radio is chosen. 640 and 0
    // match no radio and are kept the same way.
    unit(3).m_nType = c.stored;
    CDlgIPSet dlg(view, 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(dlg.typeRadio(i)->isChecked(), i == c.radio) << c.stored << " radio " << i;
    if (c.click >= 0) dlg.typeRadio(c.click)->click();
    dlg.OnBnClickedOk();
    EXPECT_TRUE(
        sectionLines(QStringLiteral("CAM3")).contains(QStringLiteral("TYPE=%1").arg(c.saved)))
        << c.stored << " " << c.click;
    EXPECT_EQ(unit(3).m_nType, c.saved) << c.stored << " " << c.click;
  }
}

TEST_F(IPSetTest, PortFieldWithoutAPortProposesThirtyTwoThousandPlusTheLastOctet) {
  const struct {
    const char* address;
    const char* port;
  } cases[] = {
      {"192.168.0.15", "32015"},
      {"192.168.0.5", "32005"},
      {"192.168.0.100", "32100"},
      {"camera", "32000"},
      {"", ""},
      {"7", "32007"},
  };
  CDlgIPSet dlg(view, 3);
  for (const auto& c : cases) {
    // All three count as no port. With an empty address there is nothing to propose, and even "0"
    // or "port" is replaced by an empty field.
    for (const char* held : {"", "0", "port"}) {
      dlg.addressEdit()->setText(QString::fromLatin1(c.address));
      dlg.portEdit()->setText(QString::fromLatin1(held));
      dlg.OnEnSetfocusPort();
      EXPECT_EQ(dlg.portEdit()->text(), QString::fromLatin1(c.port)) << c.address << " " << held;
    }
  }
  // The proposal follows the focus itself, not only a direct call.
  dlg.addressEdit()->setText(QStringLiteral("10.0.0.21"));
  dlg.portEdit()->clear();
  // The dialog is never shown, so it cannot get real keyboard focus; the event is made by hand.
  QFocusEvent in(QEvent::FocusIn);
  QCoreApplication::sendEvent(dlg.portEdit(), &in);
  EXPECT_EQ(dlg.portEdit()->text(), QStringLiteral("32021"));
}

// A click into the port field once replaced a working port with the proposal,
// and Enter saved it: the camera was lost without a word.
TEST_F(IPSetTest, FocusIntoAWorkingPortKeepsItAndEnterSavesIt) {
  unit(3).m_nPort = 30001;  // not what the address would propose
  CDlgIPSet dlg(view, 3);
  QFocusEvent in(QEvent::FocusIn);
  QCoreApplication::sendEvent(dlg.portEdit(), &in);
  EXPECT_EQ(dlg.portEdit()->text(), QStringLiteral("30001"));
  press(dlg.portEdit(), Qt::Key_Return);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(sectionLines(QStringLiteral("CAM3")).contains(QStringLiteral("PORT=30001")));
  EXPECT_EQ(unit(3).m_nPort, 30001);
}

TEST_F(IPSetTest, RefusesAnAddressOrPortTheLinkCannotUse) {
  const struct {
    const char* address;
    const char* port;
    // Tells which of the two refusal texts is due. 45536 lies above the highest usable port. -5 is
    // refused as well, unlike text without any number, which reads as port 0 and passes.
    bool addressRefused;
  } cases[] = {
      {"192.168.0.256", "32000", true}, {"192.168.0", "32000", true},
      {"cam.plant.local", "32000", true}, {"1.2.3.4; rm", "32000", true},
      {"192.168.0.9", "45536", false},  {"192.168.0.9", "-5", false},
  };
  for (const auto& c : cases) {
    // A new recorder for each case keeps the count at one message. It is not handed to the dialog;
    // being in scope is enough to catch its messages.
    RecordingMessageService messages;
    CDlgIPSet dlg(view, 3);
    dlg.addressEdit()->setText(QString::fromLatin1(c.address));
    dlg.portEdit()->setText(QString::fromLatin1(c.port));
    dlg.OnBnClickedLink();
    ASSERT_EQ(messages.shown.size(), 1u) << c.address << " " << c.port;
    EXPECT_EQ(messages.shown[0].text,
              c.addressRefused ? CDlgIPSet::addressRefusedText() : CDlgIPSet::portRefusedText());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(unit(3).m_strIP, QStringLiteral("192.168.1.14"));
    EXPECT_EQ(unit(3).m_nPort, 32014);
    EXPECT_FALSE(unit(3).linked());
  }
  // Both checks must come before the first write: after six refused links there is still no file.
  EXPECT_FALSE(QFile::exists(view.m_strIniPath));

  // Highest usable port and an empty address (a camera not in use) pass.
  RecordingMessageService messages;
  CDlgIPSet dlg(view, 3);
  dlg.addressEdit()->clear();
  dlg.portEdit()->setText(QString::number(CDlgIPSet::kMaxPort));
  dlg.OnBnClickedOk();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(unit(3).m_nPort, CDlgIPSet::kMaxPort);
}

TEST_F(IPSetTest, LinkSavesRelinksAndSetsTheFlag) {
  monitortest::LinkBindScope bind;
  const int port = monitortest::freeCameraPort(1);
  ASSERT_GT(port, 0);
  const auto camera = monitortest::commandPeer(port);
  // The peer has to be bound before the dialog links, or the first command would have nowhere to
  // arrive.
  ASSERT_TRUE(camera->bound());

  CDlgIPSet dlg(view, 3);
  dlg.addressEdit()->setText(QStringLiteral("127.0.0.2"));
  dlg.portEdit()->setText(QString::number(port));
  dlg.typeRadio(0)->setChecked(true);
  dlg.OnBnClickedLink();

  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_TRUE(unit(3).linked());
  EXPECT_EQ(unit(3).m_pLink->address(), QStringLiteral("127.0.0.2"));
  // The unit was stored as 160; a width of 80 shows that the link is built from the values just
  // saved.
  EXPECT_EQ(unit(3).m_pLink->width(), 80);
  EXPECT_TRUE(view.m_bLink[3]);
  // The camera is really being talked to: the connect sequence arrives.
  EXPECT_TRUE(camera->receive(5));
  EXPECT_EQ(camera->received.front(), monitortest::padded("RI", 4));
  EXPECT_TRUE(sectionLines(QStringLiteral("CAM3")).contains(QStringLiteral("PORT=%1").arg(port)));
}

TEST_F(IPSetTest, LinkWithoutAPortSavesStopsAndLeavesTheFlag) {
  CDlgLive& u = linkedUnit(3);
  view.m_bLink[3] = 1;
  CDlgIPSet dlg(view, 3);
  // Text without digits is read as port 0. That passes the port check but cannot be linked, so the
  // edits are saved, the running link is stopped and no new one starts, while the flag stays as it
  // was.
  dlg.portEdit()->setText(QStringLiteral("none"));
  dlg.OnBnClickedLink();
  EXPECT_FALSE(u.linked());
  EXPECT_TRUE(view.m_bLink[3]);
  EXPECT_TRUE(sectionLines(QStringLiteral("CAM3")).contains(QStringLiteral("PORT=0")));
}

TEST_F(IPSetTest, OkOnAConnectedCameraStopsItAndKeepsTheFlagForTheWatchdog) {
  CDlgLive& u = linkedUnit(3);
  view.m_bLink[3] = 1;
  CDlgIPSet dlg(view, 3);
  dlg.OnBnClickedOk();
  EXPECT_FALSE(u.linked());
  EXPECT_EQ(u.m_bConnected, 0);
  // Only Unlink clears this flag; OK drops the connection and leaves the flag set.
  EXPECT_TRUE(view.m_bLink[3]);
}

TEST_F(IPSetTest, UnlinkStopsClearsTheFlagAndDropsTheEdits) {
  std::vector<int> shownUnlinked;
  CDlgLive& u = linkedUnit(3);
  view.m_bLink[3] = 1;
  CDlgIPSet dlg(view, 3);
  // The callback gets the camera index and is expected only when a connected camera is unlinked,
  // which is why the list still holds the single 3 after the loop below.
  dlg.setUnlinkShown([&](int camera) { shownUnlinked.push_back(camera); });
  dlg.addressEdit()->setText(QStringLiteral("10.9.9.9"));
  dlg.OnBnClickedUnlink();
  // Accepted does not mean saved: Unlink reports it although the typed address is thrown away.
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(u.linked());
  EXPECT_FALSE(view.m_bLink[3]);
  EXPECT_EQ(u.m_strIP, QStringLiteral("192.168.1.14"));
  EXPECT_FALSE(QFile::exists(view.m_strIniPath));

  EXPECT_EQ(shownUnlinked, (std::vector<int>{3}));

  // A camera that is not connected, linked and never answering or never
  // linked at all, only loses its flag: its cells keep their colours.
  for (const bool linkFlag : {true, false}) {
    SCOPED_TRACE(linkFlag ? "linked, never answered" : "never linked");
    view.m_bLink[4] = linkFlag ? 1 : 0;
    CDlgIPSet other(view, 4);
    other.setUnlinkShown([&](int camera) { shownUnlinked.push_back(camera); });
    other.OnBnClickedUnlink();
    EXPECT_EQ(other.result(), QDialog::Accepted);
    EXPECT_FALSE(view.m_bLink[4]);
    EXPECT_FALSE(unit(4).linked());
    EXPECT_EQ(shownUnlinked, (std::vector<int>{3}));
  }
}

TEST_F(IPSetTest, EnterSavesFromAnyControlEscAndTheCloseBoxSaveNothing) {
  {
    CDlgIPSet dlg(view, 3);
    dlg.nameEdit()->setText(QStringLiteral("changed"));
    dlg.show();
    // QDialog by itself closes on Escape, so the key is tried both from a child field and on the
    // dialog; neither may close it.
    press(dlg.addressEdit(), Qt::Key_Escape);
    press(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    // The close box also ends with Accepted, so a caller cannot tell from the result whether
    // anything was saved.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(unit(3).m_strPos, QStringLiteral("가열로 4"));
    EXPECT_FALSE(QFile::exists(view.m_strIniPath));
  }
  CDlgIPSet dlg(view, 3);
  dlg.nameEdit()->setText(QStringLiteral("changed"));
  press(dlg.dualCheck(), Qt::Key_Return);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(unit(3).m_strPos, QStringLiteral("changed"));
  EXPECT_TRUE(sectionLines(QStringLiteral("CAM3")).contains(QStringLiteral("POS=changed")));
}

TEST(DottedIPv4, AcceptsOnlyFourDecimalPartsUpTo255) {
  EXPECT_TRUE(isDottedIPv4(QStringLiteral("0.0.0.0")));
  EXPECT_TRUE(isDottedIPv4(QStringLiteral("255.255.255.255")));
  // Each refused form breaks one rule: a part above 255, a fifth part, a leading blank, an empty
  // last part, and a part of four digits.
  EXPECT_FALSE(isDottedIPv4(QStringLiteral("255.255.255.256")));
  EXPECT_FALSE(isDottedIPv4(QStringLiteral("1.2.3.4.5")));
  EXPECT_FALSE(isDottedIPv4(QStringLiteral(" 1.2.3.4")));
  EXPECT_FALSE(isDottedIPv4(QStringLiteral("1.2.3.")));
  EXPECT_FALSE(isDottedIPv4(QStringLiteral("1.2.3.1234")));
}

}  // namespace
