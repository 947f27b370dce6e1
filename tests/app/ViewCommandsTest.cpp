/*
 * Drives the main view's commands through CYRALumetApp's handlers or the view's own methods, and
 * checks the outcome in the view's fields, its child windows and the settings file on disk. A
 * command that opens a modal dialog blocks the test inside exec(), so a timer armed beforehand has
 * to answer the dialog from that nested event loop; this is why typePassword() comes before
 * OnInspection(). The last two tests deal with linking, where sockets and sliced work advance only
 * while the event loop turns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTcpServer>
#include <QTimer>
#include <functional>

#include "ViewFixture.h"
#include "app/CDlgInfo.h"
#include "app/CDlgSet.h"
#include "app/CYRALumetApp.h"
#include "app/InfoPanelField.h"
#include "links/CClientSock.h"
#include "monitor/CDlgInspectPW.h"
#include "monitor/CDlgLiveSet.h"
#include "monitor/CDlgSubView.h"
#include "monitor/CDlgView.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/PasswordHash.h"
#include "widgets/WindowOrder.h"

using testsupport::pump;
using testsupport::waitUntil;

namespace {

// Runs `action` on the next modal dialog that opens, then lets the caller's
// exec() return.
void onNextModal(std::function<void(QDialog*)> action) {
  // On the heap because this function returns before the dialog exists; the timer deletes itself
  // once it has found one.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    if (auto* dialog = qobject_cast<QDialog*>(runningDialog())) {
      // Stopped before the action runs: an action that spins the event loop would otherwise let
      // the timer fire again on the same dialog.
      poll->stop();
      poll->deleteLater();
      action(dialog);
    }
  });
  // The caller must open a dialog after this, or the timer keeps polling and acts on some later
  // dialog instead.
  poll->start(5);
}

void typePassword(const QString& text) {
  onNextModal([text](QDialog* d) {
    auto* prompt = qobject_cast<CDlgInspectPW*>(d);
    ASSERT_NE(prompt, nullptr);
    prompt->passwordEdit()->setText(text);
    prompt->OnBnClickedOk();
  });
}

// The keys bring no section header, so they fall into the section baseSettings() ends with. That
// has to be SET for iniValue(f, "SET", "PW") to find them.
QByteArray withPasswords(const QString& pw1, const QString& pw2) {
  return ViewFixture::baseSettings() + "PW=" + pw1.toUtf8() + "\nPW2=" + pw2.toUtf8() + "\n";
}

// Reads the file rather than the view's fields, so a test sees what was really saved.
QString iniValue(const ViewFixture& f, const char* section, const char* key) {
  return profileString(f.home.file(QStringLiteral("YRALumet.ini")), QString::fromLatin1(section),
                       QString::fromLatin1(key));
}

}  // namespace

TEST(ViewCommands, InspectionNeedsTheLevelOnePassword) {
  RecordingMessageService messages;
  ViewFixture f(withPasswords(password::hash(QStringLiteral("Gate#7")),
                              password::hash(QStringLiteral("Level2"))));
  ASSERT_TRUE(f.start());
  CYRALumetApp app(nullptr);
  CYRALumetView& v = *f.view;

  struct Step {
    const char* typed;
    int inspectionAfter;
    bool refused;
  };
  // The order matters, as each step starts from the state the last one left: inspection goes on at
  // the second entry, survives two refusals and goes off at the last.
  const Step steps[] = {
      {"gate#7", 0, true},                        // letter case counts
      {"Gate#7", 1, false}, {"Level2", 1, true},  // the level-2 password does not switch inspection
      {"", 1, true},        {"Gate#7", 0, false},
  };
  for (const Step& s : steps) {
    // Emptied each round, so a refused step has to produce exactly one message of its own.
    messages.shown.clear();
    typePassword(QString::fromUtf8(s.typed));
    app.OnInspection();
    EXPECT_EQ(v.m_bInspection, s.inspectionAfter) << s.typed;
    EXPECT_EQ(v.m_pDlgInfo->inspectionField()->caption(),
              s.inspectionAfter ? QStringLiteral("INSPECTION") : QString())
        << s.typed;
    if (s.refused) {
      ASSERT_EQ(messages.shown.size(), 1u) << s.typed;
      EXPECT_EQ(messages.shown[0].text, QStringLiteral("PW Error!"));
    } else {
      EXPECT_TRUE(messages.shown.empty()) << s.typed;
    }
  }
  EXPECT_EQ(v.AccessLevel, 0);
}

TEST(ViewCommands, ClearTextPasswordOfAnOlderFileStillWorks) {
  RecordingMessageService messages;
  ViewFixture f(withPasswords(QStringLiteral("old1234"), QString()));
  ASSERT_TRUE(f.start());
  CYRALumetApp app(nullptr);
  typePassword(QStringLiteral("old1234"));
  app.OnInspection();
  EXPECT_EQ(f.view->m_bInspection, 1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(ViewCommands, ClearTextPasswordIsReplacedByItsHashOnSave) {
  RecordingMessageService messages;
  ViewFixture f(withPasswords(QStringLiteral("old1234"), QString()));
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  v.RehashLevel1Password();
  const QString stored = iniValue(f, "SET", "PW");
  EXPECT_TRUE(password::isHashed(stored));
  EXPECT_FALSE(stored.contains(QStringLiteral("old1234")));
  EXPECT_EQ(v.m_strPW, stored);
  v.RehashLevel1Password();  // a hash stays as it is
  // Hashing the hash again would lock the user out, because the typed text would no longer match.
  EXPECT_EQ(iniValue(f, "SET", "PW"), stored);

  CYRALumetApp app(nullptr);
  typePassword(QStringLiteral("old1234"));
  app.OnInspection();
  EXPECT_EQ(v.m_bInspection, 1);

  // A new password replaces it; the old one no longer works.
  v.SetLevel1Password(QStringLiteral("fresh-9"));
  EXPECT_TRUE(password::matches(QStringLiteral("fresh-9"), iniValue(f, "SET", "PW")));
  typePassword(QStringLiteral("old1234"));
  app.OnInspection();
  EXPECT_EQ(v.m_bInspection, 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  typePassword(QStringLiteral("fresh-9"));
  app.OnInspection();
  // An accepted login toggles inspection, which was on, so 0 means success here.
  EXPECT_EQ(v.m_bInspection, 0);

  // Cleared: nothing logs in, the empty text neither.
  v.SetLevel1Password(QString());
  EXPECT_EQ(iniValue(f, "SET", "PW"), QString());
  typePassword(QString());
  app.OnInspection();
  EXPECT_EQ(v.m_bInspection, 0);
  // Messages are not cleared in this test: the first came from the replaced password, the second
  // from the empty text.
  EXPECT_EQ(messages.shown.size(), 2u);
}

TEST(ViewCommands, WithoutAStoredPasswordNoLoginSucceeds) {
  RecordingMessageService messages;
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CYRALumetApp app(nullptr);
  // The empty text is included because a plain comparison with an empty stored value would accept
  // it.
  for (const char* typed : {"", "0000", "admin"}) {
    typePassword(QString::fromLatin1(typed));
    app.OnInspection();
    EXPECT_EQ(f.view->m_bInspection, 0) << typed;
  }
  EXPECT_EQ(messages.shown.size(), 3u);
}

TEST(ViewCommands, GroupTabsShowNamedGroupsAndFilterTheGrid) {
  // With GROUP2 left out, tab 2 shows group 3, so the filter has to come from the group's number
  // and not from the tab's position.
  ViewFixture f(ViewFixture::baseSettings() + "GROUP1=1공장\nGROUP3=Warehouse\n");
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  QTabBar* tabs = v.m_pTabGroup;
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("ALL"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("1공장"));
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("Warehouse"));

  // Asks for the next page first, so the page start of 0 below shows that choosing a group returns
  // to the beginning.
  v.m_pDlgView->PageForward(1);
  tabs->setCurrentIndex(2);
  EXPECT_EQ(v.m_pDlgView->groupFilter(), 3);
  EXPECT_EQ(v.m_pDlgView->pageStart(), 0);

  // A rename rebuilds the tabs; the grid keeps its filter.
  v.m_strGroupName[2] = QStringLiteral("Dock");
  // Index 2 is group 2, unnamed until now, so a tab is added and Warehouse moves from tab 2 to tab
  // 3. The filter must still be group 3, whatever tab that is.
  v.FillGroupTabs();
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("Dock"));
  EXPECT_EQ(v.m_pDlgView->groupFilter(), 3);
}

TEST(ViewCommands, WithoutGroupKeysTheTabsAreAllAndZone1) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  ASSERT_EQ(f.view->m_pTabGroup->count(), 2);
  EXPECT_EQ(f.view->m_pTabGroup->tabText(1), QStringLiteral("ZONE1"));
}

TEST(ViewCommands, LayoutCommandsStoreTheirCode) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CYRALumetApp app(nullptr);
  // The codes do not follow the view numbers: View6 stores 10 while View9 stores 3. They are
  // written to the settings file, so changing one would change what saved files mean.
  const std::pair<ToolCommand, int> cases[] = {
      {ToolCommand::View1, 1},  {ToolCommand::View4, 2},  {ToolCommand::View6, 10},
      {ToolCommand::View9, 3},  {ToolCommand::View16, 4}, {ToolCommand::View25, 5},
      {ToolCommand::View36, 6}, {ToolCommand::View49, 7},
  };
  for (const auto& [command, code] : cases) {
    app.run(command);
    EXPECT_EQ(f.view->m_nLayoutCode, code);
    EXPECT_EQ(f.view->m_pDlgView->layoutCode(), code);
    EXPECT_EQ(iniValue(f, "ETC", "VIEW"), QString::number(code));
  }
}

TEST(ViewCommands, SubwindowTogglesAndRemembersItsState) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CYRALumetApp app(nullptr);
  // Set before the subwindow opens, so the 5 read from it below shows that it takes over the
  // grid's layout.
  f.view->SetGridLayout(5);
  app.OnSubwindow();
  EXPECT_FALSE(f.view->m_pDlgSubView->isHidden());
  EXPECT_EQ(f.view->m_pDlgSubView->layoutCode(), 5);
  EXPECT_EQ(iniValue(f, "SET", "SUBOPEN"), QStringLiteral("1"));
  app.OnSubwindow();
  EXPECT_TRUE(f.view->m_pDlgSubView->isHidden());
  EXPECT_EQ(iniValue(f, "SET", "SUBOPEN"), QStringLiteral("0"));
}

TEST(ViewCommands, SetHidesTheSetupWindowsAndFreesTheirSlots) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  // Slot 1 stays free between two used ones, so a clean-up that stopped at the first free slot
  // would leave window 2 open.
  for (int j : {0, 2}) {
    v.m_pDlgLiveSet[j]->show();
    v.m_bSetupInUse[j] = 1;
  }
  bool settingsShown = false;
  onNextModal([&](QDialog* d) {
    settingsShown = qobject_cast<CDlgSet*>(d) != nullptr;
    d->reject();
  });
  // The dialog runs inside this call, so settingsShown, captured by reference, is still alive when
  // the action writes to it.
  CYRALumetApp(nullptr).OnSet();
  EXPECT_TRUE(settingsShown);
  for (int j = 0; j < ViewRecord::kSetupWindows; ++j) {
    EXPECT_TRUE(v.m_pDlgLiveSet[j]->isHidden()) << j;
    EXPECT_EQ(v.m_bSetupInUse[j], 0) << j;
  }
}

TEST(ViewCommands, SiblingProgramsStartOnlyWhenPresent) {
  ViewFixture f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CYRALumetApp app(nullptr);
  app.OnSearch();  // no Kestov.exe: nothing happens
  app.OnDbSearch();
  app.OnHelp();

  QFile program(f.home.file(QStringLiteral("VAZED.exe")));
  ASSERT_TRUE(program.open(QIODevice::WriteOnly));
  // Despite its name the file is a shell script, run through its first line and its execute
  // permission. The touch uses a relative path, so the marker lands in the home folder only if the
  // program is started with that as its working directory.
  program.write("#!/bin/sh\ntouch vazed-ran\n");
  // Closing writes out buffered text, and Linux refuses to run a file that is still open for
  // writing.
  program.close();
  program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  app.OnDbSearch();
  EXPECT_TRUE(waitUntil([&] { return QFile::exists(f.home.file(QStringLiteral("vazed-ran"))); }));
}

TEST(ViewCommands, LinkAlwaysConnectsTheCheckerAndUnlinkDropsThePlcWithoutAFrame) {
  QTcpServer checker;
  ASSERT_TRUE(checker.listen(QHostAddress::LocalHost, 0));
  QTcpServer plc;
  ASSERT_TRUE(plc.listen(QHostAddress::LocalHost, 0));
  QByteArray plcBytes;
  int plcConnections = 0;
  QTcpSocket* plcSide = nullptr;
  QObject::connect(&plc, &QTcpServer::newConnection, [&] {
    plcSide = plc.nextPendingConnection();
    ++plcConnections;
    // The socket is copied into the handler because plcSide moves on to the second connection,
    // while each handler must read from its own.
    QObject::connect(plcSide, &QTcpSocket::readyRead,
                     [&, s = plcSide] { plcBytes += s->readAll(); });
  });

  ViewFixture f(ViewFixture::plcAndCheckerSettings(checker.serverPort()), plc.serverPort());
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;

  v.LinkAll();
  v.m_bPlcUse = 0;  // the information panel's seconds leave the coils alone
  ASSERT_TRUE(waitUntil([&] { return checker.hasPendingConnections(); }));
  ASSERT_TRUE(waitUntil([&] { return plcBytes.size() >= 96; }));
  EXPECT_EQ(v.m_pDlgInfo->plcField()->caption(), QStringLiteral("-"));

  // Link again: the PLC connection is made anew and switched off again.
  v.m_bPlcUse = 1;
  v.LinkAll();
  v.m_bPlcUse = 0;
  // plcBytes was not cleared after the first link, so two rounds of 96 bytes make 192.
  ASSERT_TRUE(waitUntil([&] { return plcConnections == 2 && plcBytes.size() >= 192; }));
  pump(50);

  plcBytes.clear();
  v.Unlink();
  EXPECT_EQ(v.m_pPlcClient, nullptr);
  EXPECT_NE(v.m_pCheckerClient, nullptr);  // Unlink leaves the checker
  // Waiting for the close gives a frame sent along with it time to arrive; checked at once, the
  // buffer could be empty merely because the frame was still on its way.
  ASSERT_TRUE(waitUntil([&] { return plcSide->state() == QAbstractSocket::UnconnectedState; }));
  // The plant keeps its outputs: no coil frame goes with the close.
  EXPECT_TRUE(plcBytes.isEmpty()) << plcBytes.toHex(' ').data();
}

TEST(ViewCommands, LinkRelinksTheCamerasASliceAtATime) {
  QByteArray ini = ViewFixture::baseSettings();
  for (int k = 0; k < 60; ++k)
    ini += "[CAM" + QByteArray::number(k) +
           "]\nIP=127.0.0.2\nPORT=" + QByteArray::number(41000 + k) + "\nTYPE=80\n";
  ViewFixture f(ini);
  ASSERT_TRUE(f.start());
  CYRALumetView& v = *f.view;
  auto linkedCount = [&] {
    int n = 0;
    for (CDlgLive* unit : v.m_pLive) n += unit->linked() ? 1 : 0;
    return n;
  };

  auto waitCursorShown = [] {
    // overrideCursor() is null when no override is set, so it is tested before its shape is read.
    return QApplication::overrideCursor() &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  };
  ASSERT_FALSE(waitCursorShown());

  v.LinkAll();
  // Every camera is meant to be linked at once; the links themselves follow
  // over the next turns of the event loop, under the wait cursor.
  for (int k = 0; k < 60; ++k) EXPECT_EQ(v.m_bLink[k], 1);
  // The first slice runs inside LinkAll() itself: 25 units are linked before the event loop turns,
  // and 60 - 25 = 35 remain.
  EXPECT_EQ(linkedCount(), 25);
  EXPECT_TRUE(waitCursorShown());
  ASSERT_TRUE(waitUntil([&] { return linkedCount() == 60; }));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // A second Link before the first has run its slices shows one cursor,
  // which goes with the last slice.
  for (CDlgLive* unit : v.m_pLive) unit->StopLink();
  v.LinkAll();
  v.LinkAll();
  ASSERT_TRUE(waitUntil([&] { return linkedCount() == 60; }));
  // Qt stacks override cursors and each needs its own restore, so a second one set by the repeated
  // LinkAll() would still be showing here.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // An Unlink right after a Link drops the slices still to come, and the
  // cursor with them.
  for (CDlgLive* unit : v.m_pLive) unit->StopLink();
  v.LinkAll();
  v.Unlink();
  pump(50);
  // 25 and not 0: Unlink() leaves cameras that have not connected to their watchdog, so the first
  // slice stays linked, while the other 35 are never started.
  EXPECT_EQ(linkedCount(), 25);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
