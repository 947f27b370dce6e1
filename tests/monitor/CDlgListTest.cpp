/*
 * Checks a camera list panel: its rows, group filter, timer refresh, double-click and reload. The
 * tests change the units and the view, then call FillCameraList, OnTimer or a handler and read the
 * table back. A row is not a camera index once a group filter packs the list, so the tests use
 * rowCamera or the filter's known indices to relate the two. ReloadTest adds a settings file and
 * links, so that the reload's effect on names and connections can be seen.
 */
#include "monitor/CDlgList.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTest>

#include "UnitViewFixture.h"
#include "camera/MainSettingsLoader.h"
#include "platform/MessageService.h"

namespace {

using monitortest::UnitViewFixture;

// Gives the view group names 1 to 20, with 7 left empty, and spreads the cameras over groups 1 to
// 4. Every fifth camera, starting with index 0, is marked dual.
class ListTest : public UnitViewFixture {
 protected:
  void SetUp() override {
    for (int g = 1; g < ViewRecord::kGroupNames; ++g)
      view.m_strGroupName[g] = g == 7 ? QString() : QStringLiteral("라인%1").arg(g);
    for (int i = 0; i < ViewRecord::kCameraCount; ++i) {
      unit(i).m_nGroup = i % 4 + 1;  // groups 1 to 4 in turn
      unit(i).m_strIP = QStringLiteral("10.0.0.%1").arg(i + 1);
      unit(i).m_bDual = i % 5 == 0;
    }
    list.OnInitDialog();
  }

  QString text(int row, int column) const {
    const QTableWidgetItem* item = list.list()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
  }

  // Built from view, which belongs to the base class and so exists before this member.
  CDlgList list{view};
};

TEST_F(ListTest, ListsTheCamerasInUseWithTheirNamesGroupsAddressesAndVisibleMark) {
  view.m_nShiftEnd = 50;
  // Filter 0 lists the cameras of all groups.
  list.FillCameraList(view.m_nShiftEnd, 0);
  ASSERT_EQ(list.list()->rowCount(), 50);
  ASSERT_EQ(list.list()->columnCount(), 6);
  const char* titles[] = {"#", "Name", "Group", "IP", "ROI", "Dual"};
  const int widths[] = {35, 135, 135, 140, 50, 60};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(list.list()->horizontalHeaderItem(c)->text(), QString::fromLatin1(titles[c]));
    EXPECT_EQ(list.list()->columnWidth(c), widths[c]);
  }
  EXPECT_EQ(text(0, CDlgList::kNumber), QStringLiteral("1"));
  EXPECT_EQ(text(0, CDlgList::kName), QStringLiteral("가열로 1"));
  EXPECT_EQ(text(0, CDlgList::kGroup), QStringLiteral("라인1"));
  EXPECT_EQ(text(0, CDlgList::kAddress), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(text(0, CDlgList::kRoi), QString());
  EXPECT_EQ(text(0, CDlgList::kDual), QStringLiteral("O"));
  EXPECT_EQ(text(1, CDlgList::kDual), QString());
  EXPECT_EQ(text(49, CDlgList::kNumber), QStringLiteral("50"));

  // The group box: "ALL", then every group name in order, empty ones too.
  ASSERT_EQ(list.groupBox()->count(), 21);
  EXPECT_EQ(list.groupBox()->itemText(0), QStringLiteral("ALL"));
  EXPECT_EQ(list.groupBox()->itemText(7), QString());
  EXPECT_EQ(list.groupBox()->itemText(20), QStringLiteral("라인20"));
  EXPECT_EQ(list.groupBox()->currentIndex(), 0);
}

TEST_F(ListTest, GroupOutsideTheNamesShowsAnEmptyGroupCell) {
  unit(0).m_nGroup = 0;
  // Groups 0 and 25 lie outside the names 1 to 20. Group 7 below is inside, but its name is empty,
  // so the three cells look the same.
  unit(1).m_nGroup = 25;
  unit(2).m_nGroup = 7;
  list.FillCameraList(3, 0);
  EXPECT_EQ(text(0, CDlgList::kGroup), QString());
  EXPECT_EQ(text(1, CDlgList::kGroup), QString());
  EXPECT_EQ(text(2, CDlgList::kGroup), QString());
}

TEST_F(ListTest, GroupFilterPacksThatGroupsCamerasFromTheFirstRow) {
  view.m_nShiftEnd = 20;
  list.FillCameraList(20, 0);
  // The handler sets the filter, moves the box to it and refills the table.
  list.OnCbnSelchangeGroup(3);
  EXPECT_EQ(list.groupFilter(), 3);
  EXPECT_EQ(list.groupBox()->currentIndex(), 3);
  // Group 3: indices 2, 6, 10, 14, 18.
  ASSERT_EQ(list.list()->rowCount(), 5);
  for (int row = 0; row < 5; ++row) {
    // The rows are packed, so row 0 is camera 2 and row 4 is camera 2 + 16 = 18. rowCamera leads
    // from the row back to the camera.
    EXPECT_EQ(list.rowCamera(row), 2 + 4 * row);
    EXPECT_EQ(text(row, CDlgList::kGroup), QStringLiteral("라인3"));
  }
}

TEST_F(ListTest, TimerFillsRoiCountsOfConnectedCamerasAndRowsFollowTheirState) {
  view.m_nShiftEnd = 10;
  list.FillCameraList(10, 2);  // indices 1, 5, 9
  unit(1).m_nRoiCnt = 3;
  unit(1).m_bConnected = 1;
  unit(5).m_nRoiCnt = 4;  // not connected: no count
  unit(12).m_nRoiCnt = 6;  // connected, group 2, past SHIFT_END: no row
  unit(12).m_bConnected = 1;
  unit(9).m_bConnected = 1;
  unit(9).m_nRoiCnt = 2;
  // The timer writes counts into the existing rows; it must not add one for camera 12.
  list.OnTimer();
  ASSERT_EQ(list.list()->rowCount(), 3);
  EXPECT_EQ(text(0, CDlgList::kRoi), QStringLiteral("3"));
  EXPECT_EQ(text(1, CDlgList::kRoi), QString());
  EXPECT_EQ(text(2, CDlgList::kRoi), QStringLiteral("2"));

  // The connection is judged before the level: a camera without one gets kNotConnected even at
  // level 2. Among connected cameras only levels 1 and 2 have colours of their own; 3 and 4 look
  // like 0.
  struct Case {
    int connected, level;
    std::uint32_t colour;
  } cases[] = {
      {0, 2, CDlgList::kNotConnected}, {1, 0, CDlgList::kConnected}, {1, 1, CDlgList::kWarning},
      {1, 2, CDlgList::kDanger},       {1, 3, CDlgList::kConnected}, {1, 4, CDlgList::kConnected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.connected << " " << c.level);
    unit(9).m_bConnected = c.connected;
    unit(9).m_nAlarmLevel = c.level;
    // Row 2 is camera 9, the third of the filtered indices.
    EXPECT_EQ(list.RowBackColor(2), c.colour);
  }
  EXPECT_EQ(CDlgList::kWarning, 0x00F2FFu);
  EXPECT_EQ(CDlgList::kDanger, 0x277FFFu);
  EXPECT_EQ(CDlgList::kConnected, 0x1DE6B5u);

  // A camera that lost its link keeps its count until the next refill.
  unit(1).m_bConnected = 0;
  // The new count must not show, because the camera is no longer connected: the cell stays at 3
  // while the row colour changes at once.
  unit(1).m_nRoiCnt = 9;
  list.OnTimer();
  EXPECT_EQ(text(0, CDlgList::kRoi), QStringLiteral("3"));
  EXPECT_EQ(list.RowBackColor(0), CDlgList::kNotConnected);
  // A refill builds the cells anew, so the old count goes away.
  list.FillCameraList(10, 2);
  EXPECT_EQ(text(0, CDlgList::kRoi), QString());
}

TEST_F(ListTest, DoubleClickOpensTheAddressDialogForTheSelectedRowAndRefills) {
  view.m_nShiftEnd = 10;
  list.OnCbnSelchangeGroup(4);  // indices 3, 7
  std::vector<int> opened;
  // Takes the place of the real dialog: it records the camera and renames it, so that the refill
  // afterwards shows in the name cell.
  list.setAddressDialog([&](int camera) {
    opened.push_back(camera);
    unit(camera).m_strPos = QStringLiteral("새 이름");
  });
  list.list()->clearSelection();
  list.OnNMDblclkCameraList();
  // With no row selected nothing opens, and the old name stays.
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(text(1, CDlgList::kName), QStringLiteral("가열로 8"));

  list.list()->selectRow(1);
  list.OnNMDblclkCameraList();
  // Row 1 is the second camera of group 4, index 7, not camera 1.
  ASSERT_EQ(opened, std::vector<int>{7});
  EXPECT_EQ(text(1, CDlgList::kName), QStringLiteral("새 이름"));
}

// The operator double-clicks where the list shows no cell: past the last
// column of a row, or below the last row. Both open the dialog for the
// selected row, as a double-click on a cell does.
TEST_F(ListTest, DoubleClickAnywhereInTheListOpensTheDialogForTheSelectedRow) {
  view.m_nShiftEnd = 3;
  list.FillCameraList(view.m_nShiftEnd, 0);
  // The panel is shown so that the viewport and the row positions used below have their real
  // sizes.
  list.show();
  std::vector<int> opened;
  list.setAddressDialog([&](int camera) { opened.push_back(camera); });
  QWidget* area = list.list()->viewport();
  const int lastColumnEnd = list.list()->columnViewportPosition(CDlgList::kDual) +
                            list.list()->columnWidth(CDlgList::kDual);
  const int rowY = list.list()->rowViewportPosition(1) + list.list()->rowHeight(1) / 2;
  // Row 2 is the last of the three rows, so this point lies 20 pixels below the table's content.
  const int belowRows = list.list()->rowViewportPosition(2) + list.list()->rowHeight(2) + 20;
  // If the empty areas did not fit in the viewport, the clicks below would not test them.
  ASSERT_LT(lastColumnEnd + 5, area->width());
  ASSERT_LT(belowRows, area->height());
  const QPoint places[] = {{lastColumnEnd + 5, rowY},
                           {10, belowRows},
                           {list.list()->columnViewportPosition(CDlgList::kName) + 5, rowY}};
  for (const QPoint& at : places) {
    // Selected again for each place, so that no case depends on what the click before did to the
    // selection.
    list.list()->selectRow(1);
    opened.clear();
    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, at);
    // The filter is 0, so row 1 is camera 1. The comparison also fails if one double-click opens
    // the dialog twice.
    EXPECT_EQ(opened, std::vector<int>{1}) << at.x() << "," << at.y();
  }
  // With no row selected a double-click in the empty part does nothing.
  list.list()->clearSelection();
  opened.clear();
  QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, places[1]);
  EXPECT_TRUE(opened.empty());
}

// Loads one settings file, fills the list and then replaces the file, so that only a reload can
// bring the new names: First becomes Kiln and Third becomes Dryer. The loader is wrapped to count
// its calls.
class ReloadTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    view.m_nShiftEnd = 4;
    home.write(QStringLiteral("YRALumet.ini"),
               "[CAM0]\nPOS=First\n[CAM1]\nPOS=Second\n[CAM2]\nPOS=Third\n[CAM3]\nPOS=Fourth\n");
    LoadMainSettings(view, view.m_strIniPath);
    list.setSettingsLoader([this] {
      ++loads;
      LoadMainSettings(view, view.m_strIniPath);
    });
    list.FillCameraList(4, 0);
    // Camera 1 answers; camera 2 is linked but silent; both are meant linked.
    linkedUnit(0);
    unit(1).m_nType = 80;
    unit(1).Relink();
    // These flags say which cameras are meant to be linked; the tests check that a reload leaves
    // them set.
    view.m_bLink[0] = 1;
    view.m_bLink[1] = 1;
    home.write(QStringLiteral("YRALumet.ini"),
               "[CAM0]\nPOS=Kiln\n[CAM1]\nPOS=Second\n[CAM2]\nPOS=Dryer\n[CAM3]\nPOS=Fourth\n");
  }
  int loads = 0;
};

TEST_F(ReloadTest, CancelledReloadChangesNothing) {
  RecordingMessageService messages;
  // Queued before the handler runs, because the handler asks its question during the call.
  messages.answers.push_back(MsgAnswer::Cancel);
  list.OnBnClickedReload();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            QStringLiteral("카메라 데이터를 불러 오기위해 모든 연결을 해지합니다.\n 계속 진행할까요?"));
  EXPECT_EQ(messages.shown[0].caption, QStringLiteral("확인!"));
  EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OkCancel);
  EXPECT_TRUE(unit(0).linked());
  EXPECT_EQ(loads, 0);
  // The file already says Kiln, so the old name proves that nothing was read.
  EXPECT_EQ(text(0, CDlgList::kName), QStringLiteral("First"));
}

TEST_F(ReloadTest, AcceptedReloadStopsConnectedCamerasReloadsAndRefillsKeepingLinkFlags) {
  RecordingMessageService messages;
  messages.answers.push_back(MsgAnswer::Ok);
  list.OnBnClickedReload();
  EXPECT_FALSE(unit(0).linked());
  EXPECT_EQ(unit(0).m_bConnected.load(), 0);
  // Not connected: left to its watchdog.
  EXPECT_TRUE(unit(1).linked());
  // Stopping the link does not clear the wish to be linked, so the flag is still set for camera 0
  // as well.
  EXPECT_EQ(view.m_bLink[0].load(), 1);
  EXPECT_EQ(view.m_bLink[1].load(), 1);
  EXPECT_EQ(loads, 1);
  ASSERT_EQ(list.list()->rowCount(), 4);
  EXPECT_EQ(text(0, CDlgList::kName), QStringLiteral("Kiln"));
  EXPECT_EQ(text(2, CDlgList::kName), QStringLiteral("Dryer"));
}

TEST_F(ListTest, EnterAndEscLeaveThePanelInPlace) {
  // A dialog around it would close on Esc and press its default on Enter
  // if a key got past the panel.
  QDialog top;
  // The panel becomes a child of the dialog, so that a key it does not accept would travel up to
  // the dialog.
  list.setParent(&top);
  top.show();
  list.show();
  list.FillCameraList(5, 0);
  list.list()->setFocus();
  for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    // Both the table, which has the focus, and the panel itself must stop the key.
    for (QWidget* target : {static_cast<QWidget*>(list.list()), static_cast<QWidget*>(&list)}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &press);
      // An accepted key event is not passed on to the parent widget.
      EXPECT_TRUE(press.isAccepted());
    }
  }
  EXPECT_TRUE(top.isVisible());
  EXPECT_TRUE(list.isVisible());
  EXPECT_EQ(list.list()->rowCount(), 5);
  // The panel is a fixture member. Still a child here, it would be deleted by the dialog's
  // destructor at the end of this test and then destroyed a second time with the fixture.
  list.setParent(nullptr);
}

TEST_F(ListTest, PanelAndControlsSitWhereTheWorkAreaSays) {
  EXPECT_EQ(list.geometry(), QRect(5, 5, 595, 915 - 80));
  // The panel is 835 high. The table starts at 35 and is 795 high, so it ends at 830, 5 above the
  // panel's bottom edge.
  EXPECT_EQ(list.list()->geometry(), QRect(5, 35, 585, 915 - 120));
  EXPECT_EQ(list.groupBox()->geometry(), QRect(90, 1, 500, 20));
  EXPECT_TRUE(list.timerActive());
}

}  // namespace
