/*
 * Runs ini texts through LoadMainSettings and checks which fields of a ViewRecord and its CDlgLive
 * units they end up in. The fixture puts each text into a file in a temporary program folder and
 * loads it by the path the view got from initPaths, so a test is a text going in and field values
 * coming out. Repeated loads work on the same objects. A test that loads twice therefore sees what
 * a missing key does to a field already set: some fields return to a start value, others keep what
 * they had.
 */
#include "camera/MainSettingsLoader.h"

#include <gtest/gtest.h>
#include <climits>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"

namespace {

// A view record with the first few camera units, loading a real file from a
// temporary program folder.
class MainSettingsTest : public ::testing::Test {
 protected:
  // Slots 0 to 2 are the ones the fixture fills, while the start camera count is 200, so the
  // loader also runs with later slots still as ViewRecord made them.
  static constexpr int kUnits = 3;

  // initPaths has to run before any load, because load passes view.m_strIniPath, and that must
  // name the file home writes in the same folder.
  MainSettingsTest() {
    view.initPaths(home.path());
    for (int i = 0; i < kUnits; ++i) {
      units[i] = std::make_unique<CDlgLive>(i);
      // The view gets a plain pointer; units keeps the ownership, so a slot must not be used after
      // its unit is gone.
      view.m_pLive[i] = units[i].get();
    }
  }
  // Replaces the whole file text, but not the objects: whatever an earlier load left in view and
  // units is still there when the next one starts. The reload test depends on this.
  void load(const QByteArray& text) {
    home.write(QStringLiteral("YRALumet.ini"), text);
    LoadMainSettings(view, view.m_strIniPath);
  }
  CDlgLive& unit(int i) { return *units[i]; }

  // Declared first, so it is destroyed last: the folder is still there while the view and the
  // units go away.
  testsupport::ProgramHome home;
  ViewRecord view;
  std::unique_ptr<CDlgLive> units[kUnits];
};

// The values expected when no key is present. Unit numbers count from 0 but the names given to
// them count from 1, so unit 0 is CAM1. The root is passed in because it depends on the temporary
// folder of the running test.
void expectStartValues(ViewRecord& view, CDlgLive& cam0, const QString& root) {
  EXPECT_EQ(cam0.m_strPos, QStringLiteral("CAM1"));
  EXPECT_EQ(cam0.m_strIP, QString());
  EXPECT_EQ(cam0.m_nPort, 0);
  EXPECT_EQ(cam0.m_nType, 80);
  EXPECT_EQ(cam0.m_nGroup, 1);
  EXPECT_EQ(cam0.m_bAuto, 1);
  EXPECT_FLOAT_EQ(cam0.m_fEmissivity, 0.98f);
  EXPECT_EQ(view.m_nLayoutCode, 1);
  // Group names are used from index 1 to 20 and index 0 stays empty. Group 1 alone has a start
  // name; the others are empty until a key names them.
  EXPECT_EQ(view.m_strGroupName[0], QString());
  EXPECT_EQ(view.m_strGroupName[1], QStringLiteral("ZONE1"));
  for (int n = 2; n <= 20; ++n) EXPECT_EQ(view.m_strGroupName[n], QString()) << n;
  EXPECT_EQ(view.m_bERec, 1);
  EXPECT_EQ(view.m_nERecLevel, 2);
  EXPECT_EQ(view.m_nRealarm, 60);
  EXPECT_EQ(view.m_nShift, 5);
  EXPECT_EQ(view.m_nShiftEnd, 200);
  EXPECT_EQ(view.m_nServerPort, 1470);
  EXPECT_EQ(view.m_nLang, 1);
  EXPECT_EQ(view.m_bNuvat, 0);
  EXPECT_EQ(view.m_bLight, 1);
  EXPECT_EQ(view.m_nEventCnt, 0);
  EXPECT_EQ(view.m_Sms.m_nPort, 8282);
  // This port is held as text, unlike the numeric SMS port above it, so it is compared as a
  // string.
  EXPECT_EQ(view.m_Db.m_strPort, QStringLiteral("1433"));
  EXPECT_EQ(view.m_nCheckerPort, 1009);
  EXPECT_EQ(view.m_strPW, QString());
  EXPECT_EQ(view.recordRoot(), root);
  EXPECT_EQ(view.m_nCameraCount, 200);
}

// A missing file and an empty one must give the same result. The second load runs on the objects
// the first has filled, so it also shows that loading nothing twice changes nothing.
TEST_F(MainSettingsTest, EmptyOrMissingFileGivesStartValues) {
  // The record root ends in a slash, and without a PATH key it is the program folder itself.
  const QString root = home.path() + u'/';
  LoadMainSettings(view, home.file(QStringLiteral("missing.ini")));
  expectStartValues(view, unit(0), root);
  load("");
  expectStartValues(view, unit(0), root);
  EXPECT_EQ(unit(2).m_strPos, QStringLiteral("CAM3"));
}

// Every key lands in its own field, in its own form.
TEST_F(MainSettingsTest, KeysFillTheirFields) {
  // Nearly all values differ from the start values, so a key that is not read shows up as the old
  // value. NUVAT=0 and LANG=0 are an odd pair: m_bNuvat is expected to be 1 after them, while it
  // is 0 when the file has neither key.
  load(
      "[CAM1]\nIP=10.0.0.5\nPORT=7000\nTYPE=384\nDUAL=1\nCOPY=1\nGROUP=27\nPOS=북문 3\nDO=4\n"
      "OPTION_EP=0.95\nOPTION_TA=0.9\nOPTION_M=1\nOPTION_LV=1\nOPTION_A=2\nOPTION_A2=1\n"
      "OPTION_P=6\nAUTO=0\nMANUAL_L=-5.5\nMANUAL_H=250.0\nROICNT=3\nDELTA_ALLOW=7.5\n"
      "MASKCNT=2\nFLAME=3\nMODIFY=1\n"
      "[SET]\nGROUP1=가열로\nGROUP20=Last\nEVENTCNT=42\nPATH=/data/rec/\nPW=stored-form\n"
      "E_REC=0\nE_REC_IR=1\nE_REC_CMOS=1\nE_REC_CAP=1\nE_REC_LEVEL=1\nA_REC=1\nA_REC_IR=1\n"
      "A_REC_CMOS=1\nAUTOERASER=1\nERASERPER=12.5\nSHIFT=9\nSHIFT_AUTO=1\nSHIFT_SPEED=11\n"
      "SHIFT_END=48\nAUTOLINK=1\nSERVER_PORT=1502\nPLC_USE=1\nPLC_IP=10.1.1.1\nSIMENS_USE=1\n"
      "SIMENS_IP=10.1.1.2\nSIMENS_DELAY=31\nSIMENS_INTERVAL=12\nSIMENS_COUNT=7\nNUVAT=0\nLANG=0\n"
      "TORVEX_IP=10.1.1.3\nTORVEX_PORT=1010\nCOLOR=3\nDELAY=4\nREALARM=90\nDELTA_USE=1\n"
      "TOWER_USE=1\nERROR_VIEW=1\nDELTA_TOTAL_ALLOW=8.5\nFONTSIZE=2\nSUBOPEN=1\n"
      "[SMS]\nUSE=1\nIP=10.1.1.4\nPORT=9000\nNUM1=010-1\nNUM5=010-5\nDATA=text\nMAX=15\n"
      "[DB]\nUSE=1\nIP=10.1.1.5\nPORT=1434\nID=op\nPW=db-stored\n"
      "[AMPERE]\nCOM=3\n[ETC]\nVIEW=25\nLIGHT=0\n");
  // The number in a section name is the slot index, counted from 0: [CAM1] fills unit 1, whose
  // start name would be CAM2.
  const CDlgLive& c = unit(1);
  // Integers, flags and floats are all widened to double so that one loop can check them, and the
  // name tells which row failed. The MODIFY row expects 0 although the text says 1, which proves
  // that the loader leaves this key alone.
  const struct {
    const char* name;
    double actual;
    double expected;
  } numbers[] = {
      {"PORT", double(c.m_nPort), 7000},
      {"TYPE", double(c.m_nType), 384},
      {"DUAL", double(c.m_bDual), 1},
      {"COPY", double(c.m_bCopy), 1},
      {"GROUP", double(c.m_nGroup), 27},
      {"DO", double(c.m_nDO), 4},
      {"OPTION_EP", c.m_fEmissivity, 0.95f},
      {"OPTION_TA", c.m_fTransmission, 0.9f},
      {"OPTION_M", double(c.m_nOptionM), 1},
      {"OPTION_LV", double(c.m_nOptionLV), 1},
      {"OPTION_A", double(c.m_nOptionA), 2},
      {"OPTION_A2", double(c.m_nOptionA2), 1},
      {"OPTION_P", double(c.m_nOptionP), 6},
      {"AUTO", double(c.m_bAuto), 0},
      {"MANUAL_L", c.m_fManualL, -5.5},
      {"MANUAL_H", c.m_fManualH, 250.0},
      {"ROICNT", double(c.m_nRoiCnt), 3},
      {"DELTA_ALLOW", c.m_fDeltaAllow, 7.5},
      {"MASKCNT", double(c.m_nMaskCnt), 2},
      {"FLAME", double(c.m_nFlame), 3},
      {"MODIFY (not read)", double(c.m_bModify), 0},
      {"EVENTCNT", double(view.m_nEventCnt), 42},
      {"E_REC", double(view.m_bERec), 0},
      {"E_REC_IR", double(view.m_bERecIR), 1},
      {"E_REC_CMOS", double(view.m_bERecCMOS), 1},
      {"E_REC_CAP", double(view.m_bERecCap), 1},
      {"E_REC_LEVEL", double(view.m_nERecLevel), 1},
      {"A_REC", double(view.m_bARec), 1},
      {"A_REC_IR", double(view.m_bARecIR), 1},
      {"A_REC_CMOS", double(view.m_bARecCMOS), 1},
      {"AUTOERASER", double(view.m_bAutoEraser), 1},
      {"ERASERPER", view.m_fEraserPer, 12.5},
      {"SHIFT", double(view.m_nShift), 9},
      {"SHIFT_AUTO", double(view.m_bShiftAuto), 1},
      {"SHIFT_SPEED", double(view.m_nShiftSpeed), 11},
      {"SHIFT_END", double(view.m_nShiftEnd), 48},
      {"AUTOLINK", double(view.m_bAutoLink), 1},
      {"SERVER_PORT", double(view.m_nServerPort), 1502},
      {"PLC_USE", double(view.m_bPlcUse), 1},
      {"SIMENS_USE", double(view.m_bSiemensUse), 1},
      {"SIMENS_DELAY", double(view.m_nSiemensDelay), 31},
      {"SIMENS_INTERVAL", double(view.m_nSiemensInterval), 12},
      {"SIMENS_COUNT", double(view.m_nSiemensCount), 7},
      {"NUVAT", double(view.m_bNuvat), 1},
      {"LANG", double(view.m_nLang), 0},
      {"TORVEX_PORT", double(view.m_nCheckerPort), 1010},
      {"COLOR", double(view.m_nColor), 3},
      {"DELAY", double(view.m_nDelay), 4},
      {"REALARM", double(view.m_nRealarm), 90},
      {"DELTA_USE", double(view.m_bDeltaUse), 1},
      {"TOWER_USE", double(view.m_bTowerUse), 1},
      {"ERROR_VIEW", double(view.m_bErrorView), 1},
      {"DELTA_TOTAL_ALLOW", view.m_fDeltaTotalAllow, 8.5},
      {"FONTSIZE", double(view.m_nFontSize), 2},
      {"SUBOPEN", double(view.m_bSubOpen), 1},
      {"SMS USE", double(view.m_Sms.m_bUse), 1},
      {"SMS PORT", double(view.m_Sms.m_nPort), 9000},
      {"SMS MAX", double(view.m_Sms.m_nMax), 15},
      {"DB USE", double(view.m_Db.m_bUse), 1},
      {"AMPERE COM", double(view.m_nMeterPort), 3},
      {"ETC VIEW", double(view.m_nLayoutCode), 25},
      {"ETC LIGHT", double(view.m_bLight), 0},
  };
  // Comparing as float loses nothing here: the largest integer in the table is 9000, and float
  // holds whole numbers exactly far beyond that, so being off by one still fails.
  for (const auto& n : numbers) EXPECT_FLOAT_EQ(float(n.actual), float(n.expected)) << n.name;

  // The expected texts are UTF-8 and go through fromUtf8, since some names are Korean. Both PW
  // rows expect exactly the text of the file: the loader hands the stored form on without
  // converting it.
  const struct {
    const char* name;
    QString actual;
    const char* expected;
  } texts[] = {
      {"IP", c.m_strIP, "10.0.0.5"},
      {"POS", c.m_strPos, "북문 3"},
      {"GROUP1", view.m_strGroupName[1], "가열로"},
      {"GROUP2", view.m_strGroupName[2], ""},
      {"GROUP20", view.m_strGroupName[20], "Last"},
      {"PATH", view.recordRoot(), "/data/rec/"},
      {"PW", view.m_strPW, "stored-form"},
      {"PLC_IP", view.m_strPlcIP, "10.1.1.1"},
      {"SIMENS_IP", view.m_strSiemensIP, "10.1.1.2"},
      {"TORVEX_IP", view.m_strCheckerIP, "10.1.1.3"},
      {"SMS IP", view.m_Sms.m_strIP, "10.1.1.4"},
      {"NUM1", view.m_Sms.m_strNum[0], "010-1"},
      {"NUM2", view.m_Sms.m_strNum[1], ""},
      {"NUM5", view.m_Sms.m_strNum[4], "010-5"},
      {"DATA", view.m_Sms.m_strData, "text"},
      {"DB IP", view.m_Db.m_strIP, "10.1.1.5"},
      {"DB PORT", view.m_Db.m_strPort, "1434"},
      {"DB ID", view.m_Db.m_strID, "op"},
      {"DB PW", view.m_Db.m_strPW, "db-stored"},
  };
  for (const auto& t : texts) EXPECT_EQ(t.actual, QString::fromUtf8(t.expected)) << t.name;

  // Units without keys are untouched by another unit's section.
  EXPECT_EQ(unit(0).m_nType, 80);
  // The file had no [CAM2] section, so this unit must not pick up the OPTION_P=6 meant for unit 1.
  EXPECT_EQ(unit(2).m_nOptionP, 0);
}

// OPTION_A and OPTION_A2 count only together with DUAL=1. With DUAL=0, or with no DUAL key, both
// modes end at 0 whatever the file asks for.
TEST_F(MainSettingsTest, DisplayModesNeedAVisibleCamera) {
  const struct {
    const char* section;
    int a, a2;
  } cases[] = {
      {"[CAM0]\nOPTION_A=2\nOPTION_A2=1\n", 0, 0},
      {"[CAM0]\nDUAL=0\nOPTION_A=2\nOPTION_A2=2\n", 0, 0},
      {"[CAM0]\nDUAL=1\nOPTION_A=2\nOPTION_A2=1\n", 2, 1},
  };
  for (const auto& c : cases) {
    // A new unit for each case, so that a mode set by one case cannot be mistaken for the result
    // of the next.
    CDlgLive fresh(0);
    view.m_pLive[0] = &fresh;
    load(c.section);
    EXPECT_EQ(fresh.m_nOptionA, c.a) << c.section;
    EXPECT_EQ(fresh.m_nOptionA2, c.a2) << c.section;
  }
  // Each fresh unit died at the end of its pass, so slot 0 is pointed back at the unit the fixture
  // owns.
  view.m_pLive[0] = units[0].get();
}

// Pins the limits from both sides: EVENTCNT is held to 0..100, SHIFT_END to 0..200, SIMENS_COUNT
// to 1..30, and SHIFT_SPEED to at least 1. DELAY and REALARM pass through unchanged, even when
// negative or at the largest int.
TEST_F(MainSettingsTest, ValuesThatWouldCrashOrSpinAreClamped) {
  const struct {
    const char* line;
    // A function for each row lets one table read different members, each turned into an int for
    // the comparison.
    std::function<int(const ViewRecord&)> field;
    int expected;
  } cases[] = {
      {"EVENTCNT=250", [](const ViewRecord& v) { return int(v.m_nEventCnt); }, 100},
      {"EVENTCNT=100", [](const ViewRecord& v) { return int(v.m_nEventCnt); }, 100},
      {"EVENTCNT=-3", [](const ViewRecord& v) { return int(v.m_nEventCnt); }, 0},
      {"SHIFT_END=500", [](const ViewRecord& v) { return v.m_nShiftEnd; }, 200},
      {"SHIFT_END=-1", [](const ViewRecord& v) { return v.m_nShiftEnd; }, 0},
      {"SHIFT_END=0", [](const ViewRecord& v) { return v.m_nShiftEnd; }, 0},
      {"SHIFT_SPEED=0", [](const ViewRecord& v) { return v.m_nShiftSpeed; }, 1},
      {"SHIFT_SPEED=-7", [](const ViewRecord& v) { return v.m_nShiftSpeed; }, 1},
      {"SIMENS_COUNT=0", [](const ViewRecord& v) { return v.m_nSiemensCount; }, 1},
      {"SIMENS_COUNT=99", [](const ViewRecord& v) { return v.m_nSiemensCount; }, 30},
      {"SIMENS_COUNT=30", [](const ViewRecord& v) { return v.m_nSiemensCount; }, 30},
      // The alarm timing is taken as it is, even outside what the settings
      // window allows: its uses hold it where it counts.
      {"DELAY=2147483647", [](const ViewRecord& v) { return int(v.m_nDelay); }, 2147483647},
      {"DELAY=-5", [](const ViewRecord& v) { return int(v.m_nDelay); }, -5},
      {"DELAY=11", [](const ViewRecord& v) { return int(v.m_nDelay); }, 11},
      {"DELAY=10", [](const ViewRecord& v) { return int(v.m_nDelay); }, 10},
      {"REALARM=-5", [](const ViewRecord& v) { return int(v.m_nRealarm); }, -5},
      {"REALARM=59", [](const ViewRecord& v) { return int(v.m_nRealarm); }, 59},
      {"REALARM=2147483647", [](const ViewRecord& v) { return int(v.m_nRealarm); }, 2147483647},
  };
  for (const auto& c : cases) {
    // The text holds just the one key under test, so a row says nothing about the other fields,
    // which may still carry values from earlier rows.
    load(QByteArray("[SET]\n") + c.line + '\n');
    EXPECT_EQ(c.field(view), c.expected) << c.line;
  }
}

// A path is refused when it holds a backslash or begins with a drive letter and a colon. A colon
// further on, as in rec:2/, is an ordinary character in a folder name and is accepted.
TEST_F(MainSettingsTest, WindowsRecordRootIsNeverUsedAsAFolderName) {
  const QString fallback = home.path() + u'/';
  const struct {
    const char* path;
    const char* used;  // null: the program folder
    bool refused;
  } cases[] = {
      {"D:\\YRA\\Record\\", nullptr, true},
      {"d:/rec/", nullptr, true},
      {"rec\\old\\", nullptr, true},
      {"/data/rec/", "/data/rec/", false},
      {"rec:2/", "rec:2/", false},
  };
  for (const auto& c : cases) {
    // Sets a root that no case expects. The fallback must then come from this load and cannot be a
    // value left by the case before.
    view.setRecordRoot(QStringLiteral("/before/"));
    load(QByteArray("[SET]\nPATH=") + c.path + '\n');
    EXPECT_EQ(view.recordRoot(), c.used ? QString::fromUtf8(c.used) : fallback) << c.path;
    // A refused path is kept exactly as the file wrote it. An accepted one must leave this empty,
    // which also clears the refusal of the preceding case, since the view is the same.
    EXPECT_EQ(view.m_strRefusedRecordRoot, c.refused ? QString::fromUtf8(c.path) : QString())
        << c.path;
  }
}

// Both values are 120 characters long. The name comes back as its first 99 characters; the port is
// still 99 sevens after the cut, far beyond an int.
TEST_F(MainSettingsTest, ValuesAreCutAt99Characters) {
  const QByteArray name(120, 'n');
  load("[CAM0]\nPOS=" + name + "\nPORT=" + QByteArray(120, '7') + "\n");
  EXPECT_EQ(unit(0).m_strPos, QString(99, u'n'));
  EXPECT_EQ(unit(0).m_nPort, INT_MAX);  // the leading digits overflow: clamped, not wrapped
}

// The second file has one key, GROUP2. IP, PORT, TYPE, POS and the group names go back to their
// start values, while OPTION_P, GROUP, SHIFT, EVENTCNT and VIEW keep what the first file gave
// them.
TEST_F(MainSettingsTest, ReloadKeepsRemovedKeysExceptNamesAndAddresses) {
  load(
      "[CAM0]\nIP=10.0.0.9\nPORT=7000\nTYPE=160\nPOS=Kiln\nOPTION_P=4\nGROUP=3\n"
      "[SET]\nGROUP1=A\nGROUP3=C\nSHIFT=9\nLANG=1\nNUVAT=1\nEVENTCNT=7\n[ETC]\nVIEW=9\n");
  load("[SET]\nGROUP2=B\n");
  EXPECT_EQ(unit(0).m_strIP, QString());
  EXPECT_EQ(unit(0).m_nPort, 0);
  EXPECT_EQ(unit(0).m_nType, 80);
  EXPECT_EQ(unit(0).m_strPos, QStringLiteral("CAM1"));
  EXPECT_EQ(unit(0).m_nOptionP, 4);
  EXPECT_EQ(unit(0).m_nGroup, 3);
  EXPECT_EQ(view.m_strGroupName[1], QStringLiteral("ZONE1"));
  EXPECT_EQ(view.m_strGroupName[2], QStringLiteral("B"));
  EXPECT_EQ(view.m_strGroupName[3], QString());
  EXPECT_EQ(view.m_nShift, 9);
  // The first file said LANG=1 and an empty file on new objects also gives 1, yet 0 is expected
  // here. The result of a missing LANG thus depends on what the earlier load left behind.
  EXPECT_EQ(view.m_nLang, 0);
  EXPECT_EQ(view.m_bNuvat, 1);
  EXPECT_EQ(view.m_nEventCnt, 7);
  EXPECT_EQ(view.m_nLayoutCode, 9);
}

}  // namespace
