/*
 * Exercises the program's own workbook editor from the package up to CXLAutomation, the interface
 * the report uses. Small workbooks are assembled from literal XML parts, opened, changed and
 * saved, then checked by reopening them with the same editor, by looking into the package parts,
 * or by a Python reader that shares no code with it. Further tests feed broken or extreme files
 * and expect a refusal that leaves the current workbook, and the disk, as they were. CXLAutomation
 * takes cell positions as column first, then row, both counted from 1.
 */
#include "review/CXLAutomation.h"
#include "review/XlsxPackage.h"
#include "review/XlsxText.h"
#include "review/XlsxWorkbook.h"
#include "review/XmlTree.h"

#include "TestSupport.h"
#include "XlsxPeer.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

namespace {

// Names a content type for the calculation chain as well, so that dropping the chain has an entry
// to remove here.
const char* kTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
    R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)"
    R"(</Types>)";
// The entry point of the package: a reader follows this relationship to find the workbook part.
const char* kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
// The r:id of the sheet must match an Id in the workbook's relationships, which gives the path of
// the sheet part.
const char* kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets><calcPr calcId="191029"/></workbook>)";
// Targets are relative to the folder of the workbook part, so worksheets/sheet1.xml means
// xl/worksheets/sheet1.xml.
const char* kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>)"
    R"(</Relationships>)";
// Shared strings with a whitespace-only item, a rich-text item and a phonetic
// reading; rows and cells partly without addresses; a plain formula in C1 and
// a shared formula anchored in D1.
const char* kSharedStrings =
    R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">)"
    R"(<si><t xml:space="preserve"> </t></si>)"
    R"(<si><r><t>온도</t></r><r><rPr><b/></rPr><t xml:space="preserve"> 보고</t></r></si>)"
    R"(<si><t>漢字</t><rPh sb="0" eb="2"><t>한자</t></rPh></si>)"
    R"(</sst>)";
// Cells without an address take the next position in their row. The first row therefore holds A1
// (string 0), B1 (string 1), C1 and D1; the second holds A2 with the number 1, B2 (string 2) and
// D2, which takes its formula from D1.
const char* kSheet =
    R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
    R"(<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c r="C1"><f>A2+1</f><v>2</v></c>)"
    R"(<c r="D1"><f t="shared" ref="D1:D2" si="0">A2*2</f><v>2</v></c></row>)"
    R"(<row><c><v>1</v></c><c r="B2" t="s"><v>2</v></c><c r="D2"><f t="shared" si="0"/><v>4</v></c></row>)"
    R"(</sheetData></worksheet>)";
// Lists the three formula cells of the sheet. Once C1 stops being a formula, this list no longer
// agrees with it.
const char* kCalcChain =
    R"(<?xml version="1.0" encoding="UTF-8"?><calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="C1" i="1"/><c r="D1"/><c r="D2"/></calcChain>)";

// Packs the parts above into zip bytes. A test passes its own sheet XML to vary that one part
// while the rest stays valid.
QByteArray handMadeWorkbook(const QByteArray& sheet = kSheet) {
  XlsxPackage p;
  p.setPart(QStringLiteral("[Content_Types].xml"), kTypes);
  p.setPart(QStringLiteral("_rels/.rels"), kRootRels);
  p.setPart(QStringLiteral("xl/workbook.xml"), kWorkbook);
  p.setPart(QStringLiteral("xl/_rels/workbook.xml.rels"), kWorkbookRels);
  p.setPart(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
  p.setPart(QStringLiteral("xl/sharedStrings.xml"), kSharedStrings);
  p.setPart(QStringLiteral("xl/calcChain.xml"), kCalcChain);
  return p.save();
}

// WriteOnly without Append truncates an existing file, so a shorter second write leaves no old
// tail. A partial write returns false.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class XlsxEditTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running without a folder.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString file(const QString& name) const { return dir_.filePath(name); }
  QString writeWorkbook(const QString& name, const QByteArray& bytes) {
    const QString path = file(name);
    // EXPECT rather than ASSERT, because ASSERT returns from the function without a value and so
    // needs a void one.
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
  }

  QTemporaryDir dir_;
};

// Reading has to count positions where addresses are absent: column 2, row 1 finds the second cell
// of the first row, and column 1, row 2 the first cell of the second.
TEST_F(XlsxEditTest, SharedStringsAndAddresslessCellsReadBack) {
  CXLAutomation xl;
  ASSERT_TRUE(xl.OpenTemplateWorkbook(writeWorkbook(QStringLiteral("t.xlsx"), handMadeWorkbook())));
  EXPECT_EQ(xl.CellText(1, 1), QStringLiteral(" "));
  // The two runs of the rich-text item are joined, and the space that starts the second one is
  // kept.
  EXPECT_EQ(xl.CellText(2, 1), QStringLiteral("온도 보고"));
  EXPECT_EQ(xl.CellText(2, 2), QStringLiteral("漢字"));  // the reading is no part of the text
  EXPECT_EQ(xl.CellText(1, 2), QStringLiteral("1"));
  EXPECT_EQ(xl.CellText(3, 1), QStringLiteral("2"));  // the formula's cached result
  // A cell that does not exist reads as a null string, so it can be told from one that holds empty
  // text.
  EXPECT_TRUE(xl.CellText(5, 5).isNull());
}

// Replacing C1 makes the calculation chain stale, so the chain has to go completely: the part, its
// relationship and its content type. A leftover reference to a removed part would make the package
// inconsistent.
TEST_F(XlsxEditTest, OverwritingAFormulaDropsTheCalculationChainButSharedFormulasAreKept) {
  const QString path = writeWorkbook(QStringLiteral("t.xlsx"), handMadeWorkbook());
  const QString out = file(QStringLiteral("out.xlsx"));
  {
    CXLAutomation xl;
    ASSERT_TRUE(xl.OpenTemplateWorkbook(path));
    // The cell holding the shared formula for D2 cannot be overwritten alone.
    EXPECT_FALSE(xl.SetCellText(4, 1, QStringLiteral("x")));
    // C1 holds an ordinary formula that no other cell relies on, so it may be replaced.
    EXPECT_TRUE(xl.SetCellText(3, 1, QStringLiteral("plain")));
    // Inserted between cells that had no address.
    EXPECT_TRUE(xl.SetCellText(2, 1, QStringLiteral("7.25")));
    // The sheet has no third row yet, so this one adds it.
    EXPECT_TRUE(xl.SetCellText(1, 3, QStringLiteral("아래")));
    ASSERT_TRUE(xl.SaveWorkbookAs(out));
  }
  XlsxPackage saved;
  ASSERT_TRUE(saved.load(out));
  // The chain is looked for in all three places where the hand-made package mentions it.
  EXPECT_FALSE(saved.contains(QStringLiteral("xl/calcChain.xml")));
  EXPECT_FALSE(saved.part(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("calcChain"));
  EXPECT_FALSE(saved.part(QStringLiteral("[Content_Types].xml")).contains("calcChain"));
  // Compared as literal text: D2 refers to this formula by si="0", so the anchor has to come
  // through the save with its range and index.
  EXPECT_TRUE(saved.part(QStringLiteral("xl/worksheets/sheet1.xml"))
                  .contains(R"(<f t="shared" ref="D1:D2" si="0">A2*2</f>)"));

  const QJsonObject r = xlsxpeer::run(QStringLiteral(R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps({c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}, ensure_ascii=False))
)"),
                                      {out});
  EXPECT_EQ(r[QStringLiteral("A1")].toString(), QStringLiteral(" "));
  // The text "7.25" went in, yet a number comes out, since text that reads as a number is stored
  // as one.
  EXPECT_DOUBLE_EQ(r[QStringLiteral("B1")].toDouble(), 7.25);
  EXPECT_EQ(r[QStringLiteral("C1")].toString(), QStringLiteral("plain"));
  // openpyxl loads formulas, not cached results, by default, so D1 shows its formula text.
  EXPECT_EQ(r[QStringLiteral("D1")].toString(), QStringLiteral("=A2*2"));
  // A2 had neither a row nor a cell address; it must still be A2 after B1 was replaced and row 3
  // added.
  EXPECT_EQ(r[QStringLiteral("A2")].toInt(), 1);
  EXPECT_EQ(r[QStringLiteral("B2")].toString(), QStringLiteral("漢字"));
  EXPECT_EQ(r[QStringLiteral("A3")].toString(), QStringLiteral("아래"));
}

// Covers the texts that a spreadsheet or XML itself could change: number look-alikes, formulas,
// white space, control characters and escape look-alikes.
TEST_F(XlsxEditTest, TextsSurviveASaveAndReopen) {
  struct Case {
    double column, row;
    QString text;
    QString readBack;  // as this client reads the saved cell
  };
  // Number-like text is stored as a number and loses its spelling, so "1e3" returns as "1000" and
  // "200.0" as "200". A leading space keeps " 3" as text. XML 1.0 cannot hold the bell character,
  // and its parsers turn a CR LF pair into a single LF, so both need an escape; text that already
  // looks like an escape, "_x0041_", would otherwise come back as "A".
  const Case cases[] = {
      {1, 1, QStringLiteral("36.5"), QStringLiteral("36.5")},
      {1, 2, QStringLiteral("-2"), QStringLiteral("-2")},
      {1, 3, QStringLiteral("1e3"), QStringLiteral("1000")},
      {1, 4, QStringLiteral("200.0"), QStringLiteral("200")},
      {1, 5, QStringLiteral("1/2"), QStringLiteral("1/2")},  // no date guessing
      {1, 6, QStringLiteral(" 3"), QStringLiteral(" 3")},
      {1, 7, QStringLiteral("=1+1"), QStringLiteral("=1+1")},
      {1, 8, QStringLiteral("탭\t줄\n끝 "), QStringLiteral("탭\t줄\n끝 ")},
      {1, 9, QStringLiteral("bell\x07"), QStringLiteral("bell\x07")},
      {1, 10, QStringLiteral("_x0041_"), QStringLiteral("_x0041_")},
      {1, 11, QStringLiteral("<&>'\""), QStringLiteral("<&>'\"")},
      {2.4, 12.6, QStringLiteral("rounded"), QStringLiteral("rounded")},  // lands in B13
      {1, 14, QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
      {16384, 1048576, QStringLiteral("XFD1048576"), QStringLiteral("XFD1048576")},
  };
  const QString out = file(QStringLiteral("texts.xlsx"));
  {
    // No template is opened: a new CXLAutomation already has a blank workbook to write to.
    CXLAutomation xl;
    for (const Case& c : cases) EXPECT_TRUE(xl.SetCellText(c.column, c.row, c.text)) << c.row;
    ASSERT_TRUE(xl.SaveWorkbookAs(out));
  }
  CXLAutomation reopened;
  ASSERT_TRUE(reopened.OpenTemplateWorkbook(out));
  for (const Case& c : cases) EXPECT_EQ(reopened.CellText(c.column, c.row), c.readBack) << c.row;
  // The loop above used 2.4 and 12.6 for both writing and reading, so it could not tell where the
  // text went; whole numbers show that it is B13.
  EXPECT_EQ(reopened.CellText(2, 13), QStringLiteral("rounded"));

  // openpyxl 3.0 shows "_xHHHH_" escapes as they stand, so the escaped texts
  // (A9, A10, A14) are left to this client's own reading above.
  const QJsonObject r = xlsxpeer::run(QStringLiteral(R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps({c.coordinate: [c.value, type(c.value).__name__] for row in ws.iter_rows(max_row=14) for c in row if c.value is not None}, ensure_ascii=False))
)"),
                                      {out});
  // The script also returns the Python type, which separates a stored number from text of the same
  // look. It stops at row 14, because the text in the very last row would otherwise make it walk
  // over a million rows.
  EXPECT_EQ(r[QStringLiteral("A1")].toArray(), QJsonArray({36.5, QStringLiteral("float")}));
  EXPECT_EQ(r[QStringLiteral("A2")].toArray(), QJsonArray({-2, QStringLiteral("int")}));
  EXPECT_EQ(r[QStringLiteral("A5")].toArray(),
            QJsonArray({QStringLiteral("1/2"), QStringLiteral("str")}));
  EXPECT_EQ(r[QStringLiteral("A7")].toArray(),
            QJsonArray({QStringLiteral("=1+1"), QStringLiteral("str")}));
  EXPECT_EQ(r[QStringLiteral("A8")].toArray().at(0).toString(), QStringLiteral("탭\t줄\n끝 "));
  EXPECT_EQ(r[QStringLiteral("A11")].toArray().at(0).toString(), QStringLiteral("<&>'\""));
}

// The positions just outside the sheet are 0, column 16385 and row 1048577; the last cell itself,
// XFD1048576, is accepted in the test above.
TEST_F(XlsxEditTest, RefusedCellsChangeNothing) {
  CXLAutomation xl;
  // A null string is refused, so it cannot be used to clear a cell.
  EXPECT_FALSE(xl.SetCellText(1, 1, QString()));
  EXPECT_FALSE(xl.SetCellText(0, 1, QStringLiteral("x")));
  EXPECT_FALSE(xl.SetCellText(1, 0, QStringLiteral("x")));
  EXPECT_FALSE(xl.SetCellText(16385, 1, QStringLiteral("x")));
  EXPECT_FALSE(xl.SetCellText(1, 1048577, QStringLiteral("x")));
  // NaN fails every ordered comparison, so a range test written the wrong way round would let it
  // through to the rounding.
  EXPECT_FALSE(xl.SetCellText(std::nan(""), 1, QStringLiteral("x")));
  // One character more than the 32767 that Excel allows in a cell.
  EXPECT_FALSE(xl.SetCellText(1, 1, QString(32768, u'a')));
  EXPECT_FALSE(xl.SetCellNumber(1, 1, std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(xl.PasteClipboardPicture(0, 1));
  EXPECT_FALSE(xl.PasteClipboardPicture(1, 0));
  // Puts text on the clipboard first, so that a picture left there by an earlier test cannot make
  // the paste succeed.
  QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
  EXPECT_FALSE(xl.PasteClipboardPicture(1, 1));
  EXPECT_FALSE(xl.PlacePicture(1, 1, QByteArray("GIF89a....")));
  // Still null, so none of the refused calls on A1 left even an empty cell behind.
  EXPECT_TRUE(xl.CellText(1, 1).isNull());
}

// Opening must be all or nothing: the new file replaces the current workbook only after it has
// been read completely. The text "kept" in A1 is the witness for that after each refusal.
TEST_F(XlsxEditTest, BrokenPackagesAreRefusedAndTheCurrentWorkbookStays) {
  QByteArray truncated = handMadeWorkbook();
  // A zip keeps its directory at the end, so cutting off the last third removes it.
  truncated.chop(truncated.size() / 3);
  XlsxPackage noWorkbook;
  noWorkbook.setPart(QStringLiteral("readme.txt"), "not a workbook");
  auto withSheet = [](const QByteArray& sheet) { return handMadeWorkbook(sheet); };
  XlsxPackage bomb;
  // Starts from a complete workbook, so the oversized part added next is the only thing that can
  // cause the refusal.
  ASSERT_TRUE(bomb.loadBytes(handMadeWorkbook()));
  // Deflates to a few kilobytes; declares more than a part may hold.
  bomb.setPart(QStringLiteral("xl/media/huge.bin"),
               QByteArray(XlsxPackage::kMaxPartBytes + 1, '\0'));

  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // From the broken sheets on, each entry changes one thing in a workbook that opens when left
  // alone. The two badly named parts contain valid XML, so it is the name that has to be refused.
  const Case cases[] = {
      {"empty file", QByteArray()},
      {"random bytes", QByteArray(4096, '\x5a')},
      {"truncated zip", truncated},
      {"zip without a workbook", noWorkbook.save()},
      {"part larger than allowed", bomb.save()},
      {"sheet that is not XML", withSheet("<worksheet><sheetData><row>")},
      {"sheet of more elements than a part may hold",
       withSheet("<worksheet><sheetData>" + QByteArray("<c/>").repeated(200'001) +
                 "</sheetData></worksheet>")},
      {"part named outside the package",
       [] {
         XlsxPackage p;
         p.loadBytes(handMadeWorkbook());
         p.setPart(QStringLiteral("xl/../../escaped.xml"), "<a/>");
         return p.save();
       }()},
      {"part named from the root",
       [] {
         XlsxPackage p;
         p.loadBytes(handMadeWorkbook());
         p.setPart(QStringLiteral("/etc/escaped.xml"), "<a/>");
         return p.save();
       }()},
      {"sheet with a document type",
       withSheet(
           R"(<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY a "aaaa">]>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)")},
  };
  CXLAutomation xl;
  ASSERT_TRUE(xl.SetCellText(1, 1, QStringLiteral("kept")));
  EXPECT_FALSE(xl.OpenTemplateWorkbook(file(QStringLiteral("missing.xlsx"))));
  EXPECT_FALSE(xl.OpenTemplateWorkbook(QString()));
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own file name, bad0.xlsx, bad1.xlsx and so on.
    const QString path = writeWorkbook(QStringLiteral("bad%1.xlsx").arg(n++), c.bytes);
    EXPECT_FALSE(xl.OpenTemplateWorkbook(path)) << c.what;
    EXPECT_EQ(xl.CellText(1, 1), QStringLiteral("kept")) << c.what;
  }
  // The blank workbook is still the one written to.
  EXPECT_TRUE(xl.SetCellText(2, 3, QStringLiteral("B3")));
  EXPECT_EQ(xl.CellText(2, 3), QStringLiteral("B3"));
}

// Covers the three outcomes of a save: a new file, a refusal that leaves no file, and the
// replacement of an existing report with its backup.
TEST_F(XlsxEditTest, SavingReplacesWholeFilesAndRefusesWhatItCannotDo) {
  CXLAutomation xl;
  ASSERT_TRUE(xl.SetCellText(1, 1, QStringLiteral("first")));
  const QString path = file(QStringLiteral("Report_20261217_043600.xlsx"));
  ASSERT_TRUE(xl.SaveWorkbookAs(path));
  // The bytes are taken now because the second save goes to the same path; they are compared with
  // the backup later.
  const QByteArray firstSave = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();

  // Folders are not created on the way, so a missing one fails the save.
  EXPECT_FALSE(xl.SaveWorkbookAs(file(QStringLiteral("no/such/folder/r.xlsx"))));
  EXPECT_FALSE(xl.SaveWorkbookAs(QString()));
  // A password this editor cannot apply: nothing is written unprotected.
  EXPECT_FALSE(xl.SaveWorkbookAs(file(QStringLiteral("secret.xlsx")), QStringLiteral("pw")));
  EXPECT_FALSE(
      xl.SaveWorkbookAs(file(QStringLiteral("secret.xlsx")), QString(), QStringLiteral("pw")));
  EXPECT_FALSE(QFile::exists(file(QStringLiteral("secret.xlsx"))));

  // A second report within the same second replaces the first, keeping a backup when asked.
  ASSERT_TRUE(xl.SetCellText(1, 1, QStringLiteral("second")));
  // The two null strings mean that no password is wanted. With both flags on, the save leaves a
  // .bak file and marks the workbook as read-only recommended, and both effects are checked below.
  ASSERT_TRUE(xl.SaveWorkbookAs(path, QString(), QString(), true, true));
  QFile backup(path + QStringLiteral(".bak"));
  ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
  // The backup has to match the first save byte for byte, not just hold the same cell text.
  EXPECT_EQ(backup.readAll(), firstSave);

  const QJsonObject r = xlsxpeer::run(QStringLiteral(R"(
import sys, json, zipfile, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
book = zipfile.ZipFile(sys.argv[1]).read("xl/workbook.xml").decode()
print(json.dumps({"A1": ws["A1"].value, "title": ws.title, "readOnly": 'readOnlyRecommended="1"' in book}))
)"),
                                      {path});
  EXPECT_EQ(r[QStringLiteral("A1")].toString(), QStringLiteral("second"));
  // The blank workbook names its one sheet Sheet1.
  EXPECT_EQ(r[QStringLiteral("title")].toString(), QStringLiteral("Sheet1"));
  EXPECT_TRUE(r[QStringLiteral("readOnly")].toBool());
}

// After QuitExcel the object refuses work until LaunchExcel. Unlike construction, launching gives
// no workbook, so one must be opened before cells can be written.
TEST_F(XlsxEditTest, AfterQuitEveryOperationFailsUntilRelaunched) {
  const QString path = writeWorkbook(QStringLiteral("t.xlsx"), handMadeWorkbook());
  CXLAutomation xl;
  xl.QuitExcel();
  EXPECT_FALSE(xl.SetExcelVisible());
  EXPECT_FALSE(xl.CreateBlankWorkbook());
  EXPECT_FALSE(xl.OpenTemplateWorkbook(path));
  EXPECT_FALSE(xl.SetCellText(1, 1, QStringLiteral("x")));
  // The PNG is a real picture, so the refusal comes from the state and not from the data.
  EXPECT_FALSE(xl.PlacePicture(1, 1, xlsxpeer::cornerPixelsPng(4, 4)));
  EXPECT_FALSE(xl.SaveWorkbookAs(file(QStringLiteral("q.xlsx"))));
  EXPECT_FALSE(QFile::exists(file(QStringLiteral("q.xlsx"))));
  // A second call must do no harm.
  xl.QuitExcel();  // nothing to quit

  EXPECT_TRUE(xl.LaunchExcel());
  EXPECT_FALSE(xl.SetCellText(1, 1, QStringLiteral("x")));  // no workbook yet
  EXPECT_TRUE(xl.OpenTemplateWorkbook(path));
  EXPECT_TRUE(xl.SetCellText(1, 1, QStringLiteral("x")));
}

TEST_F(XlsxEditTest, WorksheetsAreSelectedInWorkbookOrder) {
  CXLAutomation xl;
  // Sheets count from 1 here, and the blank workbook has one, so 0 and 2 are both outside.
  EXPECT_TRUE(xl.SelectWorksheet(1));
  EXPECT_FALSE(xl.SelectWorksheet(2));
  EXPECT_FALSE(xl.SelectWorksheet(0));
}

// Widths, heights and print set-up land where the format wants them among
// what the sheet holds already, and leave its cells as they were.
TEST_F(XlsxEditTest, SheetLayoutKeepsTheFormatsOrderAndTheCells) {
  // Adds one width entry shared by columns D, E and F, so new entries have something to be sorted
  // against and a shared entry to run into.
  QByteArray sheet(kSheet);
  sheet.replace("<sheetData>",
                R"(<cols><col min="4" max="6" width="20" customWidth="1"/></cols><sheetData>)");
  XlsxWorkbook book;
  ASSERT_TRUE(book.loadBytes(handMadeWorkbook(sheet)));
  // The first argument is the sheet, counted from 0 here, unlike SelectWorksheet; columns and rows
  // count from 1. B is set before A so that the second entry has to be placed in front of the
  // first.
  EXPECT_TRUE(book.setColumnWidth(0, 2, 30));
  EXPECT_TRUE(book.setColumnWidth(0, 1, 5));
  EXPECT_TRUE(book.setColumnWidth(0, 2, 31.5));  // its own entry is changed in place
  // Changing E alone would need the shared entry to be split, so the call is refused and D keeps
  // its width of 20.
  EXPECT_FALSE(book.setColumnWidth(0, 5, 9));    // D to F share one entry
  // Excel limits a column to a width of 255 characters.
  EXPECT_FALSE(book.setColumnWidth(0, 7, 300));
  EXPECT_FALSE(book.setColumnWidth(0, 16385, 9));
  EXPECT_TRUE(book.setRowHeight(0, 2, 40));  // a row without its address
  // Row 7 does not exist yet and is added without any cells.
  EXPECT_TRUE(book.setRowHeight(0, 7, 12.5));
  EXPECT_FALSE(book.setRowHeight(0, 3, 0));
  // Just above Excel's greatest row height, 409 points.
  EXPECT_FALSE(book.setRowHeight(0, 3, 410));
  EXPECT_TRUE(book.printLandscapeOnePageWide(0));
  const QString out = writeWorkbook(QStringLiteral("layout.xlsx"), book.toBytes());

  const QJsonObject r = xlsxpeer::run(QStringLiteral(R"(
import sys, json, zipfile, openpyxl
import xml.etree.ElementTree as ET
ws = openpyxl.load_workbook(sys.argv[1]).active
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml"))
print(json.dumps({
    "order": [e.tag.split("}")[1] for e in root],
    "widths": {k: ws.column_dimensions[k].width for k in ["A", "B", "D"]},
    "heights": {str(k): ws.row_dimensions[k].height for k in [2, 7]},
    "setup": [ws.page_setup.orientation, ws.page_setup.fitToWidth, ws.page_setup.fitToHeight,
              ws.sheet_properties.pageSetUpPr.fitToPage],
    "cells": {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}},
    ensure_ascii=False))
)"),
                                      {out});
  // The format fixes the order of a worksheet's children: sheetPr comes first, cols before
  // sheetData and pageSetup after it. Excel may report a file that breaks this order as damaged.
  EXPECT_EQ(r[QStringLiteral("order")].toArray(),
            (QJsonArray{QStringLiteral("sheetPr"), QStringLiteral("cols"),
                        QStringLiteral("sheetData"), QStringLiteral("pageSetup")}));
  // B shows 31.5, the second value given, and D still has the width it started with.
  EXPECT_EQ(r[QStringLiteral("widths")].toObject(),
            (QJsonObject{
                {QStringLiteral("A"), 5}, {QStringLiteral("B"), 31.5}, {QStringLiteral("D"), 20}}));
  EXPECT_EQ(r[QStringLiteral("heights")].toObject(),
            (QJsonObject{{QStringLiteral("2"), 40}, {QStringLiteral("7"), 12.5}}));
  // One page wide, and a height of 0, which lets the print run to as many pages as it needs. The
  // last value, fitToPage, must be true for these two to take effect.
  EXPECT_EQ(r[QStringLiteral("setup")].toArray(),
            (QJsonArray{QStringLiteral("landscape"), 1, 0, true}));
  const QJsonObject cells = r[QStringLiteral("cells")].toObject();
  EXPECT_EQ(cells[QStringLiteral("A1")].toString(), QStringLiteral(" "));
  EXPECT_EQ(cells[QStringLiteral("B2")].toString(), QStringLiteral("漢字"));
  EXPECT_EQ(cells[QStringLiteral("C1")].toString(), QStringLiteral("=A2+1"));
  // The same seven cells as in kSheet: A1 to D1, A2, B2 and D2. The new row 7 adds none.
  EXPECT_EQ(cells.size(), 7);
}

// Column names have no digit for zero, so Z (26) is followed by AA (27). XFD is 24 * 676 + 6 * 26
// + 4 = 16384, the last column.
TEST(XlsxText, CellReferences) {
  EXPECT_EQ(xlsxtext::columnName(1), QStringLiteral("A"));
  EXPECT_EQ(xlsxtext::columnName(26), QStringLiteral("Z"));
  EXPECT_EQ(xlsxtext::columnName(27), QStringLiteral("AA"));
  EXPECT_EQ(xlsxtext::columnName(16384), QStringLiteral("XFD"));
  const auto b3 = xlsxtext::parseCellRef(QStringLiteral("B3"));
  ASSERT_TRUE(b3);
  EXPECT_EQ(b3->column, 2);
  EXPECT_EQ(b3->row, 3);
  // The parser takes plain upper-case addresses inside the sheet and nothing else. XFE1 and
  // A1048577 are one step past the last column and row; lower case, dollar signs and a trailing
  // space are refused rather than tidied up.
  for (const char* bad : {"", "B", "3", "B0", "b3", "$B$3", "XFE1", "A1048577", "AAAA1", "B3 "})
    EXPECT_FALSE(xlsxtext::parseCellRef(QString::fromLatin1(bad))) << bad;
}

}  // namespace

namespace {

// A template file: the hand-made workbook with one part replaced.
class HostileTemplate : public XlsxEditTest {
 protected:
  // Loads the valid workbook, then replaces or adds the one part before saving. The file name is
  // fixed, so a second call in the same test would overwrite the first template.
  QString templateWithPart(const QString& part, const QByteArray& bytes) {
    XlsxPackage p;
    p.loadBytes(handMadeWorkbook());
    p.setPart(part, bytes);
    return writeWorkbook(QStringLiteral("t.xlsx"), p.save());
  }
};

}  // namespace

// A calculation-chain relationship that names the worksheet itself: writing
// over a formula drops the chain, which must not take the sheet being written.
TEST_F(HostileTemplate, ChainRelationshipNamingTheSheetLeavesTheSheet) {
  QByteArray rels = kWorkbookRels;
  // Only the target changes. The relationship keeps its calculation-chain type, so code that drops
  // the chain finds it and is led to the sheet.
  rels.replace("Target=\"calcChain.xml\"", "Target=\"worksheets/sheet1.xml\"");
  const QString out = file(QStringLiteral("out.xlsx"));
  CXLAutomation xl;
  ASSERT_TRUE(xl.OpenTemplateWorkbook(
      templateWithPart(QStringLiteral("xl/_rels/workbook.xml.rels"), rels)));
  // C1 holds the formula, so this write is what sets off the removal of the chain.
  EXPECT_TRUE(xl.SetCellText(3, 1, QStringLiteral("over the formula")));
  // A further write after the removal shows that the sheet can still be edited.
  EXPECT_TRUE(xl.SetCellText(1, 3, QStringLiteral("next")));
  ASSERT_TRUE(xl.SaveWorkbookAs(out));
  CXLAutomation back;
  ASSERT_TRUE(back.OpenTemplateWorkbook(out));
  EXPECT_EQ(back.CellText(3, 1), QStringLiteral("over the formula"));
  EXPECT_EQ(back.CellText(1, 3), QStringLiteral("next"));
  // B1 was not touched; its text comes from the shared strings, so those must have survived as
  // well.
  EXPECT_EQ(back.CellText(2, 1), QStringLiteral("온도 보고"));
}

// A part the reader takes but the writer cannot write back (a UTF-7 part
// decoding to half a surrogate pair) fails the save; nothing is written.
TEST_F(HostileTemplate, PartThatCannotBeWrittenBackFailsTheSave) {
  const QByteArray sheet =
      R"(<?xml version="1.0" encoding="UTF-7"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>+2D7-</t></is></c></row></sheetData></worksheet>)";
  const QString out = file(QStringLiteral("out.xlsx"));
  CXLAutomation xl;
  ASSERT_TRUE(
      xl.OpenTemplateWorkbook(templateWithPart(QStringLiteral("xl/worksheets/sheet1.xml"), sheet)));
  // Editing still works, since the unwritable text sits in another cell; the problem first shows
  // when the sheet is turned back into bytes.
  ASSERT_TRUE(xl.SetCellText(2, 2, QStringLiteral("report")));
  EXPECT_FALSE(xl.SaveWorkbookAs(out));
  EXPECT_FALSE(QFile::exists(out));

  // The same rule tested on the XML tree alone: serialize returns an empty array when something
  // cannot be written, here an element without a name and then a control character.
  XmlDocument doc;
  doc.reset(QStringLiteral("worksheet"))->appendElement(QString());
  EXPECT_TRUE(doc.serialize().isEmpty());
  doc.reset(QStringLiteral("worksheet"))->appendText(QStringLiteral("bell \x07"));
  EXPECT_TRUE(doc.serialize().isEmpty());
  // reset discards the earlier tree, so a failed serialize does not spoil the next document.
  doc.reset(QStringLiteral("worksheet"))->appendText(QStringLiteral("fine"));
  EXPECT_TRUE(doc.serialize().contains("<worksheet>fine</worksheet>"));
}

// A template of a few MB that inflates to a sheet of millions of tiny
// elements is refused within tens of MB (it once took 645 MB first).
TEST_F(HostileTemplate, RefusedTemplateStaysWithinTensOfMegabytes) {
  // Three million four-byte elements make about 12 MB of XML, which compresses very well because
  // it repeats.
  const QByteArray sheet = "<worksheet><sheetData>" + QByteArray("<c/>").repeated(3'000'000) +
                           "</sheetData></worksheet>";
  // The template is built before the bounded run, so the memory used to make it does not count
  // against the limit.
  const QString path = templateWithPart(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
  // The limit is 64 * 2^20 bytes, or 64 MiB. The lambda returns true when the template is refused,
  // so both a successful opening and a breach of the bound fail the test.
  EXPECT_TRUE(testsupport::runBounded(
      [&] {
        CXLAutomation xl;
        return !xl.OpenTemplateWorkbook(path);
      },
      64LL << 20));
  // Within the same bound a real template opens: the bound is not what refused it.
  const QString good = writeWorkbook(QStringLiteral("good.xlsx"), handMadeWorkbook());
  EXPECT_TRUE(testsupport::runBounded(
      [&] {
        CXLAutomation xl;
        return xl.OpenTemplateWorkbook(good);
      },
      64LL << 20));
}
